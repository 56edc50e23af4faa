#pragma once

#include "documents/document_dialogs.h"
#include "documents/document_settings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qv {

class AppServices;
class EditorPair;
class RecentFiles;

// The document commands of the File menu that act on the whole script: New,
// Close, Save, Save As, the save question that guards them, and the
// document's file, format and trust.
class DocumentCommands : public QObject {
    Q_OBJECT
public:
    // `window` asks the questions and shows the document's title.
    DocumentCommands(EditorPair* editors, AppServices* services, QWidget* window,
                     QObject* parent = nullptr);
    ~DocumentCommands() override;

    enum class SaveAnswer { NotModified, Saved, SaveAbandoned, Discarded, Cancelled };
    // Told whether the document was written.
    using SaveDone = std::function<void(bool written)>;

    // Asks "Save Changes" with the given question when the editor's document
    // is modified; Yes runs on_save (SaveAbandoned when the document is still
    // modified afterwards). The answer arrives once the question and any
    // save it started are over.
    void ask_to_save(const QString& question, std::function<void(SaveAnswer)> answered);

    // The log lines of one use of the question, by how it ended.
    struct SaveAnswerLogs {
        QString abandoned;
        QString cancelled;
        QString saved;
        QString discarded;
    };
    // ask_to_save that logs how the question ended and then tells `ended`
    // whether to go on: false when the user cancelled or the save was
    // abandoned.
    void ask_to_save_then(const QString& question, const SaveAnswerLogs& logs,
                          std::function<void(bool go_on)> ended);

    // Save: a script file is written in place, anything else goes through
    // Save As.
    void on_save(SaveDone done = {});
    void on_save_as(SaveDone done = {});
    // Writes the document to `file_path` in the format its extension, else
    // save_format, selects. Refusals and write errors are shown.
    void save_file(const QString& file_path, SaveDone done = {});
    void save_to_file();

    // The document as the text of a script file named `file_name`, markers
    // and settings included (what a save to a .qvlith file writes).
    QString script_text(const QString& file_name) const;

    void clear_document();
    void on_close_document();
    void on_new();

    // The document now comes from `path` (null: untitled); titles the window.
    void set_current_file(const std::optional<QString>& path);
    void reset_undo();

    // Every box and file dialog; tests substitute answers.
    DocumentDialogs dialogs;

    // What the script file reads and writes beyond the editor's text; the
    // main window fills it in as the parts come to exist.
    DocumentParts parts;
    DocumentSettings* settings() const { return settings_; }
    void set_recent_files(RecentFiles* recent) { recent_ = recent; }
    RecentFiles* recent_files() const { return recent_; }

    // The open document's file and the format it is saved in.
    std::optional<QString> current_file_path;
    // The file an untitled document was imported from (Save As proposes its
    // name), empty otherwise.
    QString imported_from;
    // The folder the file dialogs start in: the last one a file was opened
    // from or saved to.
    QString last_folder() const;
    void set_last_folder_from(const QString& file_path);
    QString save_format = QStringLiteral("html");
    bool doc_is_trusted = true;
    bool imported_html_has_explicit_sizes = false;

Q_SIGNALS:
    // The document was written to this file.
    void saved(const QString& path);
    // A save to this file failed; the document is still modified.
    void save_failed(const QString& path, const QString& reason);
    // The editor's content was replaced by a clear or a load.
    void document_replaced();
    // The editor's undo history was cleared (after a load, import, New or
    // Close): the history of markers beside it starts over too.
    void undo_reset();

private:
    // save_file once the target is accepted (and any marker loss agreed).
    bool write_document(const QString& file_path, const QString& ext);

    EditorPair* editors_;
    AppServices* services_;
    QWidget* window_;
    DocumentSettings* settings_ = nullptr;
    RecentFiles* recent_ = nullptr;
    QString last_folder_;
};

} // namespace qv
