#pragma once

#include "editor/clipboard_handler.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QMimeData;
class QTextEdit;

namespace qv {

class BookmarkManager;
class CueMarkerManager;
class MarkerUndoManager;
class PresidentialMarkerManager;

// Copy, cut and paste of the script editor with the markers inside the
// text: the selection's bookmarks and stand markers (with their presets)
// travel in the program's own clipboard formats and come back at the same
// offsets inside the pasted text, in the paste's one undo step. A trusted
// document's copy also carries its exact HTML; anything from outside the
// program arrives as plain text.
class EditorClipboard : public QObject, public ClipboardHandler {
    Q_OBJECT
public:
    explicit EditorClipboard(QTextEdit* edit);

    // What the clipboard reads and writes beyond the text; each may be null.
    QPointer<BookmarkManager> bookmarks;
    QPointer<PresidentialMarkerManager> markers;
    QPointer<CueMarkerManager> cues;
    QPointer<MarkerUndoManager> undo;
    // Whether the open document is trusted (written by this program).
    std::function<bool()> trusted;

    // The selection with its markers in every format, or null without one.
    QMimeData* mime_for_selection() const override;
    void copy() override;
    void cut() override;
    void paste(const QMimeData* source) override;

Q_SIGNALS:
    // A paste added presets: the stands panel shows them.
    void presets_pasted();
    // A paste with markers has recreated them and closed its undo step.
    void paste_finalised();

private:
    QMimeData* build_mime(bool* metadata_failed, int* bookmark_count, int* marker_count,
                          int* cue_count = nullptr) const;
    struct PasteResult;
    void finalise_paste(const PasteResult& result);

    QTextEdit* edit_;
};

} // namespace qv
