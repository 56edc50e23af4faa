// Feeds arbitrary bytes to the stand controllers' receive path: the line
// splitter, once with everything at once and once in chunks whose sizes the
// input's first byte chooses (as a serial port delivers them). Both must
// give the same lines, and what stays in the buffer holds no line feed.

#include "presidentials/dt_protocol.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int step = 1 + data[0] % 17;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size) - 1);

    QByteArray whole = bytes;
    const QStringList at_once = qv::take_rx_lines(whole);

    QByteArray buffer;
    QStringList chunked;
    for (int at = 0; at < bytes.size(); at += step) {
        buffer.append(bytes.mid(at, step));
        chunked += qv::take_rx_lines(buffer);
    }
    if (at_once != chunked || whole != buffer || buffer.contains('\n')) {
        std::abort();
    }
    for (const QString& line : at_once) {
        if (line.isEmpty() || line != line.trimmed()) {
            std::abort();
        }
        qv::encode_dt_line(line);
        qv::addr_char_to_stand_id(line.left(1));
    }
    return 0;
}
