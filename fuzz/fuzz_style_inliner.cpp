// Feeds arbitrary text to the imported-HTML normalisation: the style-sheet
// inliner first, then the clean-ups and the list conversion that the import
// paths run after it.

#include "documents/quorvelith_html/docx_list_conversion.h"
#include "documents/quorvelith_html/html_sanitizers.h"
#include "documents/quorvelith_html/style_inliner.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv::quorvelith_html;
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QString inlined = prepare_imported_html_for_editing(html);
    sanitize_inline_only_html(inlined);
    if (!docx_html_has_list_tags(html)) {
        sanitize_docx_html_preserve_styles(docx_convert_list_like_paragraphs(html));
    }
    html_has_explicit_font_sizes(html);
    filter_docx_inline_style(html);
    parse_font_shorthand(html);
    return 0;
}
