/*
 * Chains the normaliser, the fingerprint and the text check, once for a first connect and again
 * for each poll. Both paths pass the export through preserve_empty_lines before anything else, and
 * a poll compares that raw form with the shown and held versions to avoid normalising an unchanged
 * document. Log lines travel back in the result.
 */
#include "gdoc/gdoc_export_processing.h"

#include "gdoc/gdoc_connection.h"
#include "gdoc/gdoc_export_check.h"
#include "gdoc/gdoc_html_normaliser.h"
#include "gdoc/google_docs_manager.h"
#include "gdoc/script_fingerprint.h"
#include "text/html_tree.h"

namespace qv {

GdocConnectPreparation prepare_gdoc_connect(const QString& html) {
    GdocConnectPreparation out;
    {
        // Count and title are read from the export as it came, because preprocess_html turns
        // headings into paragraphs and drops ids. The block releases this tree before the
        // normaliser parses the text again.
        const HtmlTree tree = HtmlTree::parse(html);
        out.non_standard_count = GdocHtmlNormaliser::count_non_standard_formatting(
            tree, [&out](const QString& l) { out.count_log << l; });
        out.title = GdocConnection::title_target(tree);
    }
    out.raw = GdocHtmlNormaliser::preserve_empty_lines(html);
    out.processed = GdocHtmlNormaliser::preprocess_html(
        out.raw, [&out](const QString& l) { out.normalise_log << l; }, &out.error);
    // After a failure the fingerprint stays empty and has_text false; error tells why.
    if (out.processed) {
        out.fingerprint = ScriptFingerprint::of_html(*out.processed);
        out.has_text = GdocExportCheck::has_visible_text(*out.processed);
    }
    return out;
}

GdocPollResult process_gdoc_poll(const GdocPollInput& in) {
    GdocPollResult out;
    out.scale = in.scale;
    out.raw = GdocHtmlNormaliser::preserve_empty_lines(in.incoming);
    // The texts only match if current_raw went through preserve_empty_lines too. An empty one
    // means there is nothing to compare with.
    if (!in.current_raw.isEmpty() && out.raw == in.current_raw) {
        out.kind = GdocPollResult::Kind::SameAsShown;
        return out;
    }
    // Checked second, so an export equal to both versions is reported as the one shown.
    if (!in.held_raw.isEmpty() && out.raw == in.held_raw) {
        out.kind = GdocPollResult::Kind::SameAsHeld;
        return out;
    }
    const auto processed = GdocHtmlNormaliser::preprocess_html(
        out.raw, [&out](const QString& l) { out.log << l; }, &out.error);
    if (!processed) {
        out.kind = GdocPollResult::Kind::Failed;
        return out;
    }
    out.kind = GdocPollResult::Kind::Processed;
    out.processed = *processed;
    // Taken before scaling, so the zoom has no part in the fingerprint.
    out.fingerprint = ScriptFingerprint::of_html(out.processed);
    out.has_text = GdocExportCheck::has_visible_text(out.processed);
    out.scaled = GoogleDocsManager::scale_list_item_sizes(out.processed, in.scale);
    return out;
}

QString rescale_gdoc_html(const QString& processed, double scale) {
    // Expects the unscaled processed HTML; feeding back scaled output would scale the sizes twice.
    return GoogleDocsManager::scale_list_item_sizes(processed, scale);
}

} // namespace qv
