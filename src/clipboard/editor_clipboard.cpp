/*
 * Moves a selection and the markers inside it through the system clipboard. Copy and cut both take
 * their data from build_mime, which adds a format per kind of marker beside HTML and plain text.
 * Paste inserts the program's own data and, if it carries markers, leaves their creation to
 * finalise_paste on a later turn of the event loop. In between, the managers buffer text changes
 * and the undo step stays open, so every begin call in paste needs its end call in finalise_paste.
 */
#include "clipboard/editor_clipboard.h"

#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "clipboard/cue_clipboard.h"
#include "clipboard/marker_clipboard.h"
#include "cues/cue_marker_manager.h"
#include "markers/marker_undo_manager.h"
#include "presidentials/presidential_marker_manager.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace qv {

// What paste hands to finalise_paste: the decoded markers and where the text went. Positions and
// lengths are in document characters, measured right after the insertion.
struct EditorClipboard::PasteResult {
    QList<BookmarkClipEntry> bookmarks;
    std::optional<PresidentialClip> markers;
    QList<CueClip> cues;
    int insert_start = 0;
    int inserted_length = 0;
    int document_length = 0;
};

EditorClipboard::EditorClipboard(QTextEdit* edit) : QObject(edit), edit_(edit) {}

// The result has no parent, so the caller owns it until it is given to the clipboard; null means
// there is no selection. Each output pointer may be null, and none is written when the result is
// null. The counts tell how many markers the selection held, even if writing them failed.
QMimeData* EditorClipboard::build_mime(bool* metadata_failed, int* bookmark_count,
                                       int* marker_count, int* cue_count) const {
    const QTextCursor cursor = edit_->textCursor();
    if (!cursor.hasSelection()) {
        return nullptr;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QList<BookmarkClipEntry> entries =
        bookmarks ? bookmarks->bookmarks_in_range(start, end) : QList<BookmarkClipEntry>();
    const QList<PresidentialMarkerClip> clips =
        markers ? markers->get_markers_in_range(start, end) : QList<PresidentialMarkerClip>();
    const QList<CueClip> cue_clips = cues ? cues->cues_in_range(start, end) : QList<CueClip>();

    const QTextDocumentFragment fragment(cursor);
    auto* data = new QMimeData();
    data->setHtml(fragment.toHtml(QByteArrayLiteral("utf-8")));
    data->setText(fragment.toPlainText());
    // This format is what lets a later paste keep formatting; without it paste inserts the plain
    // text. An unset callback counts as not trusted.
    if (trusted && trusted()) {
        attach_trusted_html_fragment(data, fragment.toHtml(QByteArrayLiteral("utf-8")));
    }
    // Set even for a copy without markers, so that paste takes the internal path. A copy whose
    // only markers are cues depends on it, because is_internal_clip does not test for the cue
    // format.
    data->setData(MIME_INTERNAL, QByteArrayLiteral("1"));
    bool failed = false;
    // A failed attachment does not stop the copy: the text and the other formats still go out, and
    // the flag only changes what the caller logs.
    if (!entries.isEmpty() && !attach_bookmark_metadata(data, entries)) {
        log(QStringLiteral("Failed to serialize bookmark metadata: not written"));
        failed = true;
    }
    // A non-empty clips list implies that markers is set, so its presets can be read here. The
    // selection length goes along as the upper bound for offsets when the clip is pasted.
    if (!clips.isEmpty() &&
        !attach_presidential_metadata(data, clips, markers->presets, end - start)) {
        log(QStringLiteral("Failed to serialize presidential marker metadata: not written"));
        failed = true;
    }
    if (!cue_clips.isEmpty()) {
        attach_cue_metadata(data, cue_clips);
    }
    if (metadata_failed) {
        *metadata_failed = failed;
    }
    if (cue_count) {
        *cue_count = cue_clips.size();
    }
    if (bookmark_count) {
        *bookmark_count = entries.size();
    }
    if (marker_count) {
        *marker_count = clips.size();
    }
    return data;
}

QMimeData* EditorClipboard::mime_for_selection() const {
    return build_mime(nullptr, nullptr, nullptr);
}

void EditorClipboard::copy() {
    bool failed = false;
    int n = 0;
    int m = 0;
    int c = 0;
    QMimeData* data = build_mime(&failed, &n, &m, &c);
    if (!data) {
        edit_->QTextEdit::copy();
        log(QStringLiteral("Copy operation completed"));
        return;
    }
    // The clipboard takes ownership of data here, so it must not be deleted afterwards.
    QApplication::clipboard()->setMimeData(data);
    if (failed) {
        log(QStringLiteral(
            "Failed to serialize selection metadata; copied without metadata preservation"));
    } else if (n > 0 || m > 0 || c > 0) {
        log(QStringLiteral("Copied text with %1 bookmarks and %2 presidential markers preserved")
                .arg(n)
                .arg(m));
        if (c > 0) {
            log(QStringLiteral("Copied text with %1 cues preserved").arg(c));
        }
    } else {
        log(QStringLiteral("Copy operation completed"));
    }
}

void EditorClipboard::cut() {
    bool failed = false;
    int n = 0;
    int m = 0;
    int c = 0;
    // Collected first, while the selection and its markers still exist; after the removals and the
    // cut there would be nothing left to gather.
    QMimeData* data = build_mime(&failed, &n, &m, &c);
    if (!data) {
        edit_->QTextEdit::cut();
        log(QStringLiteral("Cut operation completed"));
        return;
    }
    const QTextCursor cursor = edit_->textCursor();
    // Pending: they join the undo step of the text the cut removes; the
    // bookmarks go with the text through their own tracking.
    if (markers) {
        markers->remove_markers_in_range(cursor.selectionStart(), cursor.selectionEnd(),
                                         UndoMode::Pending);
    }
    if (cues) {
        cues->remove_cues_in_range(cursor.selectionStart(), cursor.selectionEnd(),
                                   UndoMode::Pending);
    }
    edit_->QTextEdit::cut();
    // QTextEdit::cut fills the clipboard with its own data, so this call has to follow it; in the
    // other order the markers would be lost.
    QApplication::clipboard()->setMimeData(data);
    if (failed) {
        log(QStringLiteral("Failed to serialize cut metadata; cut copied without metadata "
                           "preservation"));
    } else if (n > 0 || m > 0 || c > 0) {
        log(QStringLiteral("Cut text with %1 bookmarks and %2 presidential markers preserved")
                .arg(n)
                .arg(m));
    } else {
        log(QStringLiteral("Cut operation completed"));
    }
}

void EditorClipboard::paste(const QMimeData* source) {
    if (!source) {
        return;
    }
    QTextCursor cursor = edit_->textCursor();
    // The foreign path returns before any buffer or undo step is opened, so it has nothing to
    // close.
    if (!is_internal_clip(source)) {
        // Another program's formatting never enters the script.
        const QString text = foreign_plain_text(source);
        if (!text.isEmpty()) {
            cursor.insertText(text);
            edit_->setTextCursor(cursor);
            edit_->ensureCursorVisible();
        }
        return;
    }
    PasteResult result;
    // The paste replaces a selection, so the new text begins at the selection's start wherever the
    // cursor stands in it: a selection from 10 to 25 gives 10.
    result.insert_start = cursor.hasSelection() ? cursor.selectionStart() : cursor.position();
    result.bookmarks = extract_bookmark_metadata(source);
    result.markers = extract_presidential_metadata(source);
    result.cues = extract_cue_metadata(source);
    // Without markers nothing is deferred and finalise_paste does not run. A decoded presidential
    // clip counts even if its marker list is empty.
    const bool with_markers =
        !result.bookmarks.isEmpty() || result.markers.has_value() || !result.cues.isEmpty();
    if (with_markers) {
        // Until the finaliser, the text changes wait and the paste's undo
        // step stays open, so everything the paste does is one step.
        if (bookmarks) {
            bookmarks->begin_buffer_contents_change();
        }
        if (markers) {
            markers->begin_buffer_contents_change();
        }
        if (cues) {
            cues->begin_buffer_contents_change();
        }
        if (undo) {
            undo->begin_deferred_text_step(QStringLiteral("internal_paste"));
        }
    }
    // Groups removing the old selection and inserting the new text, so the document treats them as
    // one edit.
    cursor.beginEditBlock();
    const QString fragment = extract_trusted_html_fragment(source);
    if (!fragment.isEmpty()) {
        cursor.insertFragment(QTextDocumentFragment::fromHtml(fragment, edit_->document()));
    } else {
        cursor.insertText(source->text());
    }
    cursor.endEditBlock();
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();
    // The cursor now stands behind the inserted text, so the difference is the length as the
    // document counts it, which for HTML can't be read off the payload. Going from 10 to 52 gives
    // 42.
    result.inserted_length = std::max(0, cursor.position() - result.insert_start);
    // characterCount() includes the final paragraph separator, so an empty document gives 0 here.
    result.document_length = edit_->document()->characterCount() - 1;
    if (with_markers) {
        QPointer<EditorClipboard> self(this);
        // The result is captured by value because the timer fires after paste has returned, when
        // source and the locals may be gone. With this as its context, the timer is dropped if the
        // object is destroyed first.
        QTimer::singleShot(0, this, [self, result] {
            if (self) {
                self->finalise_paste(result);
            }
        });
    }
}

// The order matters: the waiting text changes are handled first, so that they concern the markers
// that were there before, then the pasted markers are added as pending, and finally the buffers
// and the undo step are closed.
void EditorClipboard::finalise_paste(const PasteResult& r) {
    if (bookmarks) {
        bookmarks->flush_buffered_contents_change();
    }
    if (markers) {
        markers->flush_buffered_contents_change();
    }
    if (cues) {
        cues->flush_buffered_contents_change();
    }
    int created_bookmarks = 0;
    if (bookmarks) {
        for (const BookmarkClipEntry& e : r.bookmarks) {
            // Capped at the end of the inserted text, then at the document's bounds: with a start
            // of 100, a length of 40 and a relative position of 55, 155 becomes 140. A length of 0
            // skips the first cap.
            int pos = r.insert_start + e.relative_pos;
            if (r.inserted_length > 0) {
                pos = std::min(pos, r.insert_start + r.inserted_length);
            }
            pos = std::clamp(pos, 0, std::max(0, r.document_length));
            bookmarks->create_bookmark_at(pos, e.name, e.is_custom, UndoMode::Pending);
            ++created_bookmarks;
        }
    }
    int created_markers = 0;
    bool presets_added = false;
    if (markers && r.markers) {
        // Has to run before markers are added, as it may put presets into the library under new
        // ids; the ids it returns are the ones to place.
        const PastedMarkerPlacement placement = reconcile_pasted_markers(
            markers->presets, *r.markers, r.insert_start, r.inserted_length, r.document_length);
        presets_added = placement.presets_added;
        if (presets_added) {
            markers->presets.save_global_prez_schema();
            markers->refresh_marker_tooltips();
        }
        for (const auto& [pos, preset_id] : placement.markers) {
            if (markers->add_marker_at(pos, preset_id, UndoMode::Pending).second) {
                ++created_markers;
            }
        }
    }
    int created_cues = 0;
    if (cues) {
        for (const CueClip& c : r.cues) {
            int pos = r.insert_start + c.offset;
            if (r.inserted_length > 0) {
                pos = std::min(pos, r.insert_start + r.inserted_length);
            }
            pos = std::clamp(pos, 0, std::max(0, r.document_length));
            if (cues->add_cue_at(pos, c.name, c.target, UndoMode::Pending)) {
                ++created_cues;
            }
        }
    }
    if (created_cues > 0) {
        log(QStringLiteral("Pasted text with %1 cues recreated").arg(created_cues));
    }
    if (created_bookmarks > 0) {
        log(QStringLiteral("Pasted text with %1 bookmarks recreated").arg(created_bookmarks));
    }
    if (created_markers > 0) {
        log(QStringLiteral("Pasted text with %1 presidential markers recreated")
                .arg(created_markers));
    }
    // Also sent when markers were recreated from presets the library already had, not just when
    // presets were added.
    if (presets_added || created_markers > 0) {
        Q_EMIT presets_pasted();
    }
    if (bookmarks) {
        bookmarks->end_buffer_contents_change();
    }
    if (markers) {
        markers->end_buffer_contents_change();
    }
    if (cues) {
        cues->end_buffer_contents_change();
    }
    // Closed last, after every manager has left its buffering, so that their pending changes can
    // still join the step.
    if (undo) {
        undo->end_deferred_text_step();
    }
    Q_EMIT paste_finalised();
}

} // namespace qv
