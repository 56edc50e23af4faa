#pragma once

#include "documents/script_file_format.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include <QProgressDialog>

namespace qv {

class AppServices;
class DocumentCommands;
class EditorPair;

namespace document_roundtrip {
class AsyncConversion;
}

// Open, Open Recent, the command-line file and the imports: routes a file
// by its extension, reads script, HTML and text files into the editor and
// converts Word and RTF documents without blocking the window (a progress
// dialog with Cancel appears after a short delay). A file that can't be
// read is refused with its reason and leaves the current document as it is.
class DocumentOpener : public QObject {
    Q_OBJECT
public:
    // The progress dialog appears once an import has run this long.
    static constexpr int PROGRESS_DELAY_MS = 400;

    DocumentOpener(DocumentCommands* documents, EditorPair* editors, AppServices* services,
                   QWidget* window, QObject* parent = nullptr);
    ~DocumentOpener() override;

    void on_open();
    void on_open_recent(const QString& file_path);
    // Files dropped on the editor: the first opens (after the save question);
    // the others are named in a note.
    void open_dropped(const QStringList& paths);
    // A file named on the command line: as Open, without the dialog.
    void open_file(const QString& file_path);

    // Loads a script file's text (a crash-recovery copy) as an untitled,
    // modified document. Returns an error text, empty on success.
    QString load_recovered_text(const QString& text);

    bool import_running() const;
    // The running import's progress dialog (null when none shows).
    QProgressDialog* progress_dialog() const { return progress_; }
    document_roundtrip::AsyncConversion* conversion() const { return conversion_.get(); }

    static QString _derive_local_document_format(const QString& file_path);

Q_SIGNALS:
    // A file or import replaced the document (also after a failed settings
    // block: the text is in the editor).
    void document_loaded();
    // An import ended: loaded, fell back, failed or cancelled.
    void import_finished();

private:
    enum class Kind { Docx, Doc, Rtf };
    struct ImportRequest;

    // `size_agreed`: the operator already said to open a large file.
    void open_path(const QString& file_path, bool from_recent, bool size_agreed = false);
    // Open of a chosen file: the save question first.
    void open_after_asking(const QString& file_path);
    // Refuses a file with more text than the window can lay out without
    // stopping, and asks about one that takes long (then opens it); true
    // when that was done and Open goes no further now.
    bool held_for_size(const QString& file_path, bool from_recent);
    // Reads a text-family file into the editor; throws std::runtime_error.
    script_file::ReadResult read_text_family(const QString& file_path, const QByteArray& bytes,
                                             const QString& text, bool* handed_over);
    // Loads the text and applies its settings; the reason when the settings
    // block could not be applied (the text is in the editor all the same).
    QString load_html_result(const script_file::ReadResult& r);
    // A script file whose settings are lost: its text, untitled and unsaved,
    // and the operator told.
    void open_damaged(const QString& file_path);
    void start_import(const QString& file_path, Kind kind);
    // A "docx", "doc" or "rtf" document under another name: its text.
    void import_rich_as_plain_text(const QString& file_path, const QString& kind);
    void begin_conversion(const std::shared_ptr<ImportRequest>& request);
    void on_conversion_finished(const std::shared_ptr<ImportRequest>& request, const QString& html);
    void on_conversion_failed(const std::shared_ptr<ImportRequest>& request,
                              const QString& message);
    void end_import();
    void import_plain_text(const QString& file_path, const QString& text,
                           bool show_formatting_warning);
    void _warn_plain_text_import_once();
    void show_open_error(const QString& error);
    // Base format and font, no bookmarks or stand markers: before every load.
    void start_new_script();
    void finish_untitled_import(const QString& file_path);

    DocumentCommands* documents_;
    EditorPair* editors_;
    AppServices* services_;
    QWidget* window_;
    std::unique_ptr<document_roundtrip::AsyncConversion> conversion_;
    QPointer<QProgressDialog> progress_;
    bool plain_text_import_warned_ = false;
};

// Why a DOC, DOCX or RTF file can't be imported, or empty when it looks
// like what its extension says (missing, empty, or other content).
QString import_refusal(const QString& file_path, const QByteArray& head);

} // namespace qv
