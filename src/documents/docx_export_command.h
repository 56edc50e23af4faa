#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTextEdit;
class QWidget;

namespace qv {

class AppServices;

// The "Export DOCX..." command: asks where to write the script editor's
// document as a Word file, writes it and reports the outcome.
class DocxExportCommand : public QObject {
    Q_OBJECT
public:
    using CurrentFile = std::function<std::optional<QString>()>;

    // Exports the document `editor` shows at the time of the command;
    // `current_file` gives the open script's path, which names the suggested
    // file.
    DocxExportCommand(QTextEdit* editor, AppServices* services, QWidget* window,
                      CurrentFile current_file, QObject* parent = nullptr);

    // Shows the save dialog; the export runs once a file is chosen.
    void on_export_docx();
    // Writes the document to the chosen file (.docx appended when missing)
    // and reports the outcome.
    void export_to(const QString& chosen);

    // "Quorvelith Export.docx", or the current file with its extension
    // replaced by .docx.
    static QString suggested_path(const std::optional<QString>& current_file);
    // Appends .docx unless the name already ends in it (any case).
    static QString with_docx_extension(const QString& path);

    // Opens the save dialog without waiting for it; `chosen` runs only when
    // the user picks a file. Tests substitute it.
    std::function<void(const QString& suggested, std::function<void(const QString&)> chosen)>
        choose_file;
    enum class MessageKind { Information, Warning };
    // Shows a message box without waiting for it; tests substitute it.
    std::function<void(MessageKind, const QString& title, const QString& text)> show_message;

private:
    QTextEdit* editor_;
    AppServices* services_;
    QWidget* window_;
    CurrentFile current_file_;
};

} // namespace qv
