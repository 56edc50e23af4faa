// Feeds the built-in DOCX reader. The first byte picks the input's shape:
// even values take the rest as a whole zip package (the container layer),
// odd values as the XML parts themselves, split at the separator line
// "\n--PART--\n" into word/document.xml, word/styles.xml,
// word/numbering.xml and the theme part, so the fuzzer spends its time in
// the XML walk instead of guessing zip checksums.

#include "documents/document_roundtrip/docx_reader.h"
#include "documents/document_roundtrip/import_error.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv::document_roundtrip;
    if (size < 1) {
        return 0;
    }
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));
    try {
        if (data[0] % 2 == 0) {
            docx_bytes_to_html(input);
        } else {
            QByteArray pieces[4];
            int n = 0;
            int from = 0;
            const QByteArray sep("\n--PART--\n");
            while (n < 3) {
                const int at = input.indexOf(sep, from);
                if (at < 0) {
                    break;
                }
                pieces[n++] = input.mid(from, at - from);
                from = at + sep.size();
            }
            pieces[n] = input.mid(from);
            docx_parts_to_html(pieces[0], n >= 1 ? &pieces[1] : nullptr,
                               n >= 2 ? &pieces[2] : nullptr, n >= 3 ? &pieces[3] : nullptr);
        }
    } catch (const DocumentImportError&) {
        // The expected way for bad input to end.
    }
    return 0;
}
