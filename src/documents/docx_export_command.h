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

    void on_export_docx();

    // "Quorvelith Export.docx", or the current file with its extension
    // replaced by .docx.
    static QString suggested_path(const std::optional<QString>& current_file);
    // Appends .docx unless the name already ends in it (any case).
    static QString with_docx_extension(const QString& path);

    // The save dialog (suggested path in, chosen path out, empty when
    // cancelled); tests substitute it.
    std::function<QString(const QString& suggested)> choose_file;
    enum class MessageKind { Information, Warning };
    // The message boxes; tests substitute them.
    std::function<void(MessageKind, const QString& title, const QString& text)> show_message;

private:
    QTextEdit* editor_;
    AppServices* services_;
    QWidget* window_;
    CurrentFile current_file_;
};

} // namespace qv
