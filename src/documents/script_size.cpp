/*
 * Estimates from the raw bytes how much text a file holds, so that Open can choose a verdict
 * before any parsing.
 */
#include "documents/script_size.h"

namespace qv::script_size {

qint64 estimated_text_chars(const QByteArray& bytes, bool markup) {
    if (!markup) {
        return bytes.size();
    }
    qint64 chars = 0;
    // For "<b>hi</b>" only "h" and "i" are counted, giving 2.
    bool in_tag = false;
    for (const char c : bytes) {
        if (c == '<') {
            in_tag = true;
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            ++chars;
        }
    }
    return chars;
}

// Both limits are exclusive: exactly ASK_ABOVE_CHARS still opens.
Verdict verdict_for(qint64 text_chars) {
    if (text_chars > REFUSE_ABOVE_CHARS) {
        return Verdict::Refuse;
    }
    if (text_chars > ASK_ABOVE_CHARS) {
        return Verdict::Ask;
    }
    return Verdict::Open;
}

QString size_text(qint64 bytes) {
    const double mb = double(bytes) / (1024.0 * 1024.0);
    if (mb >= 10.0) {
        return QStringLiteral("%1 MB").arg(qRound(mb));
    }
    if (mb >= 1.0) {
        return QStringLiteral("%1 MB").arg(mb, 0, 'f', 1);
    }
    // The minimum of 1 makes an empty file show as "1 KB".
    return QStringLiteral("%1 KB").arg(qMax<qint64>(1, qRound(double(bytes) / 1024.0)));
}

} // namespace qv::script_size
