// Feeds arbitrary bytes to the Google Doc path as a poll sees an export: the
// answer check, the text-level pass, the element-tree normalisation, the
// formatting count and the fingerprint. Normalising the same export twice
// must give the same result, and a refusal must say why.

#include "gdoc/gdoc_export_check.h"
#include "gdoc/gdoc_html_normaliser.h"
#include "gdoc/script_fingerprint.h"
#include "text/html_tree.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    GdocExportCheck::refusal(bytes, QStringLiteral("text/html; charset=utf-8"));
    const QString html = QString::fromUtf8(bytes);
    {
        const HtmlTree tree = HtmlTree::parse(html);
        GdocHtmlNormaliser::count_non_standard_formatting(tree, {});
    }
    const QString raw = GdocHtmlNormaliser::preserve_empty_lines(html);
    QString error;
    const auto processed = GdocHtmlNormaliser::preprocess_html(raw, {}, &error);
    if (!processed) {
        if (error.isEmpty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    const auto again = GdocHtmlNormaliser::preprocess_html(raw, {}, nullptr);
    if (!again || *again != *processed) {
        std::abort(); // deterministic
    }
    ScriptFingerprint::of_html(*processed);
    GdocExportCheck::has_visible_text(*processed);
    return 0;
}
