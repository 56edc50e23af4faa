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

// The boxes and file dialogs the document commands show. The defaults are
// the real dialogs on `window`; tests put answers in their place.
struct DocumentDialogs {
    std::function<void(const QString& title, const QString& text)> info;
    std::function<void(const QString& title, const QString& text)> warn;
    // "Marker Loss": true for "Save Anyway".
    std::function<bool()> confirm_marker_loss;
    std::function<FileChoice(const QString& title, const QString& suggested,
                             const QStringList& filters, const QString& selected)>
        save_path;
    std::function<FileChoice(const QString& title, const QStringList& filters,
                             const QString& selected)>
        open_path;
    // The import box titled "DOCX Import", "DOC Import" or "RTF Import".
    std::function<ImportChoice(const QString& title)> confirm_import;
    // Offers a recovered script saved at `when`; true to restore it.
    std::function<bool(const QString& when)> offer_recovery;

    static DocumentDialogs for_window(QWidget* window);
};

} // namespace qv
