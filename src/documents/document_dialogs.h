#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace qv {

// A file chosen in a file dialog; an empty path means cancelled.
struct FileChoice {
    QString path;
    QString filter;
};

// The answer of the shared import box.
struct ImportChoice {
    bool proceed = false;
    bool plain_text = false;
};

// The boxes and file dialogs the document commands show. Each one opens
// window-modal and returns at once; its answer arrives through the callback,
// exactly once, also when the box is closed without a button (as a
// cancel). No box runs an event loop of its own. The defaults are the real
// dialogs on `window`; tests put answers in their place, which may call back
// before returning.
struct DocumentDialogs {
    template <typename T> using Reply = std::function<void(T)>;

    std::function<void(const QString& title, const QString& text)> info;
    std::function<void(const QString& title, const QString& text)> warn;
    // A Yes / No / Cancel question; answers a QMessageBox::StandardButton
    // (Cancel when the box is closed).
    std::function<void(const QString& title, const QString& text, Reply<int> answered)> ask;
    // A Yes / No question whose default is No; true for Yes.
    std::function<void(const QString& title, const QString& text, Reply<bool> answered)> confirm;
    // "Marker Loss": true for "Save Anyway".
    std::function<void(Reply<bool> answered)> confirm_marker_loss;
    std::function<void(const QString& title, const QString& suggested, const QStringList& filters,
                       const QString& selected, Reply<const FileChoice&> chosen)>
        save_path;
    std::function<void(const QString& title, const QString& folder, const QStringList& filters,
                       const QString& selected, Reply<const FileChoice&> chosen)>
        open_path;
    // The import box titled "DOCX Import", "DOC Import" or "RTF Import".
    std::function<void(const QString& title, Reply<const ImportChoice&> answered)> confirm_import;
    // Offers a recovered script of `name` (a file name, or "Untitled") saved
    // at `when`. Closing the box (Escape) keeps the copy for the next start.
    enum class Recovery { Restore, Discard, Keep };
    std::function<void(const QString& when, const QString& name, Reply<Recovery> answered)>
        offer_recovery;

    static DocumentDialogs for_window(QWidget* window);
};

} // namespace qv
