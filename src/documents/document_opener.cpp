/*
 * Loads a script into the editor from a file, a drop, the recent list or recovered text. Requests
 * that replace the user's work first pass the save question, then open_path sends Word and RTF
 * names to an asynchronous conversion and reads the rest at once. Text goes through
 * read_text_family, which picks HTML, plain text or a plain-text import by content; conversions
 * come back through the finished, failed or cancelled handlers. Imports stay untitled, so that a
 * save can't overwrite the source file. Loads reset the previous script's state before the new
 * text goes in, and since questions don't block, the rest of a job runs in callbacks.
 */
#include "documents/document_opener.h"

#include "app/clock.h"
#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "diagnostics/telemetry_ids.h"
#include "documents/app_data.h"
#include "documents/document_commands.h"
#include "documents/document_roundtrip/async_conversion.h"
#include "documents/document_roundtrip/import_converter.h"
#include "documents/mime_detection.h"
#include "documents/quorvelith_html/docx_list_conversion.h"
#include "documents/quorvelith_html/html_sanitizers.h"
#include "documents/quorvelith_html/office_html_tidy.h"
#include "documents/quorvelith_html/style_inliner.h"
#include "documents/recent_files.h"
#include "documents/script_size.h"
#include "documents/size_adjustments.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "cues/cue_marker_manager.h"
#include "presidentials/presidential_marker_manager.h"
#include "state/app_services.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextDocumentFragment>

#include <stdexcept>

namespace qv {

namespace {

using script_file::ReadBranch;

// The value is an index into the table, so the enumerators of Kind must run Docx 0, Doc 1, Rtf 2;
// a new kind needs its name added here at the matching place.
QString kind_name(int kind) {
    static const char* names[] = {"DOCX", "DOC", "RTF"};
    return QLatin1String(names[kind]);
}

// Every text of a converted document, one paragraph per line.
QString html_to_text(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

// Trimming allows blank space or line breaks in front of the RTF header.
bool starts_with_rtf(const QByteArray& head) {
    return head.trimmed().startsWith("{\\rtf");
}

} // namespace

// What one import has to remember between its start and its result. It is shared by the handlers
// connected to the conversion, so it, and the temporary folder it may own, last until the
// conversion object is deleted.
struct DocumentOpener::ImportRequest {
    QString path;
    Kind kind = Kind::Docx;
    // Set by the user's choice in the import box, or forced when a rich document was found under
    // another name.
    bool plain_text = false;
    // The plain text of a Word file found under another name: shown with
    // the once-per-run formatting warning.
    bool warn_formatting = false;
    // A copy named for the converter, when the file's own name isn't.
    std::shared_ptr<QTemporaryDir> renamed;
    // Empty when the converter can read the file at its own path; otherwise the copy inside the
    // temporary folder. Messages and the recent list go on using path.
    QString converted_path;
};

// Returns an empty string when the import may go ahead, else a sentence to show the user. Cheap
// checks on the file itself come first, then the first bytes are compared with what the extension
// promises. For example, a JPEG renamed to play.docx lacks the ZIP signature and is refused by
// name before a converter is started.
QString import_refusal(const QString& file_path, const QByteArray& head) {
    const QFileInfo info(file_path);
    if (!info.exists()) {
        return QStringLiteral("The file %1 does not exist.").arg(file_path);
    }
    if (!info.isFile()) {
        return QStringLiteral("%1 is not a file.").arg(file_path);
    }
    // Tested before the content, because an empty file would otherwise be reported as having the
    // wrong type.
    if (info.size() == 0) {
        return QStringLiteral("The file %1 is empty (0 bytes).").arg(info.fileName());
    }
    const QString suffix = info.suffix().toLower();
    bool fits = false;
    QString wanted;
    if (suffix == QLatin1String("rtf")) {
        fits = starts_with_rtf(head);
        wanted = QStringLiteral("an RTF document");
    } else if (suffix == QLatin1String("docx")) {
        // A DOCX file is a ZIP package, so the start of the file shows only the container; what is
        // inside is left to the converter.
        fits = head.startsWith("PK\x03\x04");
        wanted = QStringLiteral("a DOCX document");
    } else if (suffix == QLatin1String("doc")) {
        // Word also saves RTF and web pages under .doc; the converter reads both.
        fits = head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") || starts_with_rtf(head) ||
               sniff_mime_type(head) == QLatin1String("text/html");
        wanted = QStringLiteral("a Word document");
    } else {
        // Other extensions promise nothing that could be checked here, so they are not refused.
        return QString();
    }
    if (fits) {
        return QString();
    }
    // The detection gets no file name, so the description rests on the bytes and can't just repeat
    // the misleading extension.
    return QStringLiteral("%1 is not %2: its content is %3.")
        .arg(info.fileName(), wanted, describe_mime_type(_detect_mime_type(head, QString())));
}

DocumentOpener::DocumentOpener(DocumentCommands* documents, EditorPair* editors,
                               AppServices* services, QWidget* window, QObject* parent)
    : QObject(parent), documents_(documents), editors_(editors), services_(services),
      window_(window) {}

DocumentOpener::~DocumentOpener() = default;

// No conversion object exists before the first import or after end_import has let it go, so the
// null test is part of the answer.
bool DocumentOpener::import_running() const {
    return conversion_ && conversion_->running();
}

// Goes by the extension alone. In open_path the result only labels the telemetry events; how a
// file is read is decided separately from its extension and content.
QString DocumentOpener::_derive_local_document_format(const QString& file_path) {
    const QString ext = script_file::lower_extension(file_path);
    if (ext == QLatin1String(".txt"))
        return QStringLiteral("txt");
    if (ext == QLatin1String(".doc"))
        return QStringLiteral("doc");
    if (ext == QLatin1String(".docx"))
        return QStringLiteral("docx");
    if (script_file::is_script_extension(ext))
        return QStringLiteral("qvlith");
    if (ext == QLatin1String(".html") || ext == QLatin1String(".htm"))
        return QStringLiteral("html");
    if (ext == QLatin1String(".pdf"))
        return QStringLiteral("pdf");
    if (ext == QLatin1String(".md"))
        return QStringLiteral("md");
    return QStringLiteral("unknown");
}

void DocumentOpener::on_open() {
    // The dialog answers later, when this object may be gone; the guarded pointer turns null in
    // that case and the callback does nothing. The other questions in this class follow the same
    // pattern.
    QPointer<DocumentOpener> self(this);
    documents_->dialogs.open_path(
        QStringLiteral("Open File"), documents_->last_folder(),
        {QStringLiteral("QVLITH Files (*.qvlith *.quorvelith)"),
         QStringLiteral("HTML Files (*.html *.htm)"), QStringLiteral("Text Files (*.txt)"),
         QStringLiteral("Word Files (*.doc *.docx)"), QStringLiteral("RTF Files (*.rtf)"),
         QStringLiteral("All Files (*)")},
        QStringLiteral("All Files (*)"), [self](const FileChoice& choice) {
            if (!self || choice.path.isEmpty()) {
                return;
            }
            self->open_after_asking(choice.path);
        });
}

void DocumentOpener::open_after_asking(const QString& path) {
    // The file replaces the document, so unsaved work is asked about
    // first, as for Open Recent, New and Quit.
    QPointer<DocumentOpener> self(this);
    // The callback gets false both when the user cancels and when a save was started but given up,
    // so the old document stays in the editor in either case.
    documents_->ask_to_save_then(
        QStringLiteral("Do you want to save changes before opening another document?"),
        {QStringLiteral("Cancelled opening file due to unsaved changes"),
         QStringLiteral("Cancelled opening file"),
         QStringLiteral("Saved changes before opening file"),
         QStringLiteral("Discarded changes before opening file")},
        [self, path](bool go_on) {
            if (self && go_on) {
                self->open_path(path, false);
            }
        });
}

// Opens the first of the dropped files. With a.txt, b.txt and c.txt the notice says that a.txt is
// opened and lists "b.txt, c.txt" as left out; a single file gets no notice.
void DocumentOpener::open_dropped(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    if (paths.size() > 1) {
        QStringList others;
        for (int i = 1; i < paths.size(); ++i) {
            others << QFileInfo(paths.at(i)).fileName();
        }
        // The notice returns at once, so the save question for the first file can come up while it
        // is still showing.
        documents_->dialogs.info(
            QStringLiteral("One File at a Time"),
            QStringLiteral("Only %1 is opened; a script holds one file. Not "
                           "opened: %2.")
                .arg(QFileInfo(paths.first()).fileName(), others.join(QStringLiteral(", "))));
    }
    open_after_asking(paths.first());
}

// Doesn't ask about unsaved changes, so a caller has to settle that before. The path is normalised
// first because it may come in a form other than the one the recent list uses.
void DocumentOpener::open_file(const QString& file_path) {
    open_path(RecentFiles::normalise(file_path), false);
}

void DocumentOpener::on_open_recent(const QString& file_path) {
    // Checked before the save question, so nobody is asked to save or discard work for a file that
    // can't be opened anyway.
    if (!QFileInfo::exists(file_path)) {
        documents_->dialogs.warn(QStringLiteral("File Not Found"),
                                 QStringLiteral("The file %1 no longer exists.").arg(file_path));
        if (RecentFiles* recent = documents_->recent_files()) {
            recent->update_recent_files();
        }
        return;
    }
    QPointer<DocumentOpener> self(this);
    documents_->ask_to_save_then(
        QStringLiteral("Do you want to save changes before opening another document?"),
        {QStringLiteral("Cancelled opening recent file due to unsaved changes"),
         QStringLiteral("Cancelled opening recent file"),
         QStringLiteral("Saved changes before opening recent file"),
         QStringLiteral("Discarded changes before opening recent file")},
        [self, file_path](bool go_on) {
            if (self && go_on) {
                // The true marks the open as coming from the recent list: open_path then sends no
                // telemetry for it and words its log line differently.
                self->open_path(file_path, true);
            }
        });
}

// Must run before the new text and settings are loaded. Run afterwards, it would wipe the
// bookmarks and markers that the settings block has just brought in.
void DocumentOpener::start_new_script() {
    // The editor keeps typing in the character format under its caret, and
    // a plain-text load takes that format for the whole text: a new script
    // starts from the program's base format and font instead (a settings
    // block then brings the script's own font).
    editors_->html_edit()->setCurrentCharFormat(QTextCharFormat());
    // An empty family with 30 points is the same base that load_html_result falls back to when a
    // file states no font.
    documents_->settings()->apply_editor_base_font(QString(), 30.0);
    // The old script's bookmarks and stand markers have no place in another
    // text; a settings block brings the new ones.
    if (documents_->parts.bookmarks) {
        documents_->parts.bookmarks->clear_bookmarks();
    }
    if (documents_->parts.markers) {
        documents_->parts.markers->clear_markers();
    }
    if (documents_->parts.cues) {
        documents_->parts.cues->clear_cues();
    }
}

void DocumentOpener::show_open_error(const QString& error) {
    log(QStringLiteral("[MAIN] open failed: %1").arg(error));
    documents_->dialogs.warn(QStringLiteral("Error"),
                             QStringLiteral("Failed to open file: %1").arg(error));
}

// Returns true when the caller must stop, either because the file was refused or because the
// question is still open. After a Yes the file comes back through open_path with size_agreed set,
// which skips this check and so keeps the question from being asked again.
bool DocumentOpener::held_for_size(const QString& file_path, bool from_recent) {
    const QFileInfo info(file_path);
    // A character takes at least one byte, so a file with no more bytes than the limit can't hold
    // more characters than it, and the full read below is spared.
    if (info.size() <= script_size::ASK_ABOVE_CHARS) {
        return false;
    }
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false; // the open itself reports why
    }
    const QByteArray bytes = file.readAll();
    const QString ext = script_file::lower_extension(file_path);
    // Besides the known extensions, content counts as markup when its first visible character is
    // "<", so a web page saved as .txt is measured as markup too.
    const bool markup = ext == QLatin1String(".html") || ext == QLatin1String(".htm") ||
                        script_file::is_script_extension(ext) ||
                        bytes.left(1024).trimmed().startsWith('<');
    // The byte count only decided whether to look closer; the verdict rests on this estimate of
    // the text. A file beyond the first limit can therefore still open without a question, while
    // the messages quote its size on disk.
    const qint64 chars = script_size::estimated_text_chars(bytes, markup);
    const QString size = script_size::size_text(info.size());
    switch (script_size::verdict_for(chars)) {
    case script_size::Verdict::Open:
        return false;
    case script_size::Verdict::Refuse:
        log(QStringLiteral("[MAIN] open refused: %1 holds about %2 characters of text")
                .arg(file_path)
                .arg(chars));
        documents_->dialogs.warn(
            QStringLiteral("File Too Large"),
            QStringLiteral("%1 is too large to open (%2). Quorvelith opens scripts of up to %3 "
                           "of text; split this one into smaller scripts.")
                .arg(info.fileName(), size,
                     script_size::size_text(script_size::REFUSE_ABOVE_CHARS)));
        return true;
    case script_size::Verdict::Ask:
        break;
    }
    log(QStringLiteral("[MAIN] large file: asking before opening %1").arg(file_path));
    QPointer<DocumentOpener> self(this);
    documents_->dialogs.confirm(
        QStringLiteral("Large File"),
        QStringLiteral("This file is %1; a script is usually under 1 MB. Open it anyway?")
            .arg(size),
        [self, file_path, from_recent](bool open) {
            if (!self) {
                return;
            }
            if (!open) {
                log(QStringLiteral("[MAIN] large file not opened: %1").arg(file_path));
                return;
            }
            self->open_path(file_path, from_recent, true);
        });
    return true;
}

// Runs the checks in a fixed order: a running import blocks the open, Word and RTF names go to the
// import box, then size and content are examined. The steps that replace the document's file,
// recent entry and undo history come after the text was read, so a file that can't be read leaves
// them alone.
void DocumentOpener::open_path(const QString& file_path, bool from_recent, bool size_agreed) {
    // A running import will replace the editor's content when it ends, so a file opened now would
    // be overwritten by it.
    if (import_running()) {
        log(QStringLiteral("[MAIN] open ignored: an import is running"));
        return;
    }
    const QString ext = script_file::lower_extension(file_path);
    // The extension alone decides here; the content is checked against it later, in start_import,
    // once the user has agreed. These files don't pass the size check below.
    if (ext == QLatin1String(".docx")) {
        start_import(file_path, Kind::Docx);
        return;
    }
    if (ext == QLatin1String(".doc")) {
        start_import(file_path, Kind::Doc);
        return;
    }
    if (ext == QLatin1String(".rtf")) {
        start_import(file_path, Kind::Rtf);
        return;
    }
    if (!size_agreed && held_for_size(file_path, from_recent)) {
        return;
    }
    documents_->imported_html_has_explicit_sizes = false;
    QElapsedTimer started;
    started.start();
    const QString format = _derive_local_document_format(file_path);
    if (!from_recent) {
        services_->capture(QStringLiteral("connect clicked"),
                           {{QStringLiteral("screen"), QStringLiteral("main")},
                            {QStringLiteral("provider_target"), QStringLiteral("local_file")}});
    }
    QString mime;
    QString inner_mime;
    // Refusals inside the block are thrown, so a missing, locked or unsupported file ends in the
    // one handler below. The text crosses the exception as UTF-8, as toStdString writes it and
    // fromUtf8 reads it back.
    try {
        QFile file(file_path);
        if (!file.exists()) {
            throw std::runtime_error(
                QStringLiteral("The file %1 does not exist.").arg(file_path).toStdString());
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(file_path, file.errorString()).toStdString());
        }
        const QByteArray bytes = file.readAll();
        const double t_mime = monotonic();
        mime = _detect_mime_type(bytes, file_path);
        perf(QStringLiteral("open: MIME detection"), t_mime);
        log(QStringLiteral("Detected MIME (full): %1").arg(mime));
        // A Word or RTF document under a text name is read as what it is:
        // its text through the converter, as for a Word file the reading
        // steps detect, instead of its raw bytes.
        const QString rich = rich_document_kind(mime);
        if (!rich.isEmpty()) {
            log(QStringLiteral("[MAIN] %1 holds a %2 document; importing its text")
                    .arg(file_path, rich.toUpper()));
            // Returning here leaves the titling and document_loaded to the import. Setting the
            // current file now would tie the plain text to the original path, and a save would
            // replace the rich document.
            import_rich_as_plain_text(file_path, rich);
            return;
        }
        // Either the detected type or the extension is enough to count as text, since short or
        // unusual scripts may get a vague type. The test after it can still turn the file down
        // when its bytes contradict that.
        const bool textual = mime.startsWith(QLatin1String("text/")) ||
                             mime.contains(QLatin1String("html")) ||
                             ext == QLatin1String(".html") || ext == QLatin1String(".htm") ||
                             ext == QLatin1String(".txt") || script_file::is_script_extension(ext);
        // Only the name says text: bytes that can't be text would fill the
        // editor with garbage.
        if (!textual || cannot_be_text(mime, bytes)) {
            throw std::runtime_error(QStringLiteral("Unsupported MIME type: %1")
                                         .arg(describe_mime_type(mime))
                                         .toStdString());
        }
        // An HTML file from elsewhere is read as the import converter reads
        // it (UTF-8, then UTF-16, then Latin-1).
        const QString text = (ext == QLatin1String(".html") || ext == QLatin1String(".htm"))
                                 ? document_roundtrip::_read_text_file(file_path)
                                 : script_file::decode_file_bytes(bytes);
        bool handed_over = false;
        const script_file::ReadResult r = read_text_family(file_path, bytes, text, &handed_over);
        inner_mime = r.inner_mime;
        // The file turned out to be a Word document and import_plain_text has done the rest, its
        // signal included. Going on would give the untitled import the source file's name.
        if (handed_over) {
            return;
        }
        // open_damaged sets its own untitled state and sends document_loaded itself, so the normal
        // ending must not run as well.
        if (r.damaged) {
            open_damaged(file_path);
            return;
        }
        documents_->set_current_file(RecentFiles::normalise(file_path));
        documents_->imported_from.clear();
        documents_->set_last_folder_from(file_path);
        if (RecentFiles* recent = documents_->recent_files()) {
            recent->update_recent_files(file_path);
        }
        // Comes after the load, so that undo can't lead back into the previous document.
        documents_->reset_undo();
        if (from_recent) {
            log(QStringLiteral("Opened recent file: %1").arg(file_path));
        } else {
            log(QStringLiteral("Opened file: %1 (MIME full: %2, inner: %3)")
                    .arg(file_path, mime, inner_mime));
            services_->capture(QStringLiteral("doc connected"),
                               {{QStringLiteral("provider"), QStringLiteral("local_file")},
                                {QStringLiteral("success"), true},
                                {QStringLiteral("connect_latency_ms"), started.elapsed()},
                                {QStringLiteral("document_format"), format},
                                {QStringLiteral("document_mime_type"), inner_mime}});
        }
    } catch (const std::exception& e) {
        // The message often contains the file's path, so telemetry gets a hash of it while the
        // user and the log see the full text.
        const QString error = QString::fromUtf8(e.what());
        if (!from_recent) {
            services_->capture(QStringLiteral("doc connected"),
                               {{QStringLiteral("provider"), QStringLiteral("local_file")},
                                {QStringLiteral("success"), false},
                                {QStringLiteral("connect_latency_ms"), started.elapsed()},
                                {QStringLiteral("document_format"), format}});
            services_->capture(
                QStringLiteral("error shown"),
                {{QStringLiteral("area"), QStringLiteral("doc")},
                 {QStringLiteral("error_code"), QStringLiteral("local_file_open_failed")},
                 {QStringLiteral("message_hash"), hash12(error)}});
        }
        show_open_error(error);
    }
    Q_EMIT document_loaded();
}

// Splits the text into content and settings, then loads it by the branch the reading steps chose.
// Sets handed_over when an import has taken the file, and damaged in the result when the text was
// loaded but its settings weren't; the caller has to test both before it titles the window.
script_file::ReadResult DocumentOpener::read_text_family(const QString& file_path,
                                                         const QByteArray& bytes,
                                                         const QString& text, bool* handed_over) {
    Q_UNUSED(bytes);
    const QString ext = script_file::lower_extension(file_path);
    const double t_read = monotonic();
    // The detector is handed in as a callback and gets the data without a file name, so the type
    // of the inner content is judged by the content.
    script_file::ReadResult r = script_file::read_script_text(
        text, ext, [](const QByteArray& data) { return _detect_mime_type(data); });
    perf(QStringLiteral("open: reading steps"), t_read);
    log(QStringLiteral("Stripped %1 <DOCUMENT> wrappers. is_quorvelith: %2")
            .arg(r.strip_count)
            .arg(r.wrapped ? QStringLiteral("True") : QStringLiteral("False")));
    // Comes before start_new_script because import_plain_text makes that call itself.
    if (r.branch == ReadBranch::Msword) {
        *handed_over = true;
        import_plain_text(file_path, r.content, true);
        return r;
    }
    // Needed ahead of both branches below: a plain-text load takes over the caret's current
    // format, and bookmarks loaded with HTML must not be cleared after it.
    start_new_script();
    CustomTextEdit* edit = editors_->html_edit();
    if (r.branch == ReadBranch::Html) {
        const QString settings_error = load_html_result(r);
        if (!settings_error.isEmpty()) {
            log(QStringLiteral("[MAIN] settings of %1 unreadable: %2")
                    .arg(file_path, settings_error));
            // The text is already in the editor at this point; the flag only makes open_path
            // finish through open_damaged.
            r.damaged = true;
        }
        return r;
    }
    edit->setPlainText(r.content);
    // A freshly opened file counts as unchanged, or the save question would come up before the
    // user has typed anything.
    edit->document()->setModified(false);
    documents_->imported_html_has_explicit_sizes = false;
    documents_->doc_is_trusted = false;
    documents_->save_format = r.save_format;
    // The user is told only when the type was one the reader has no branch for, since the content
    // may then look different from what was expected.
    if (r.branch == ReadBranch::OtherAsPlainText) {
        documents_->dialogs.info(
            QStringLiteral("Info"),
            QStringLiteral("Opened as plain text (MIME: %1)").arg(r.inner_mime));
    }
    return r;
}

// Finishes an open whose text was loaded but whose settings block could not be parsed. The file is
// not added to the recent list here.
void DocumentOpener::open_damaged(const QString& file_path) {
    // Saving the partial text under the file's own name would destroy what
    // is left of it: the text comes in untitled and unsaved.
    documents_->set_current_file(std::nullopt);
    documents_->reset_undo();
    // The load has marked the document as unchanged; marking it changed makes New, Close or
    // another open ask before the recovered text is dropped.
    editors_->html_edit()->document()->setModified(true);
    log(QStringLiteral("[MAIN] damaged script file opened untitled: %1").arg(file_path));
    documents_->dialogs.warn(QStringLiteral("Damaged File"),
                             QStringLiteral("%1 is damaged: its bookmarks and settings could not "
                                            "be read. The text was recovered.")
                                 .arg(QFileInfo(file_path).fileName()));
    Q_EMIT document_loaded();
}

// Loads the HTML, the base font and the settings into the editor and returns the parse error of
// the settings block, or an empty string when it was readable or absent. An error doesn't stop the
// load, so a caller that gets one has the text in the editor already.
QString DocumentOpener::load_html_result(const script_file::ReadResult& r) {
    CustomTextEdit* edit = editors_->html_edit();
    const script_file::ScriptElements& el = r.elements;
    if (!el.settings_error.isEmpty()) {
        log(QStringLiteral("Failed to load settings: %1").arg(el.settings_error));
    }
    if (!el.bookmarks_error.isEmpty()) {
        log(QStringLiteral("Failed to load bookmarks: %1").arg(el.bookmarks_error));
    }
    // A damaged block still shows its text; its error is reported after.
    std::optional<AppData> data;
    QString data_error;
    if (el.settings && !el.settings->isEmpty()) {
        try {
            data = parse_app_data(*el.settings);
        } catch (const AppDataError& e) {
            data_error = QString::fromUtf8(e.what());
        }
    }
    // Each value falls back separately: a block with size 24 and no family gives an empty family
    // at 24 points, while a missing or unreadable block gives an empty family at 30.
    const QString family = data && data->font_family ? *data->font_family : QString();
    const double size = data && data->font_size ? *data->font_size : 30.0;
    // Set before the HTML goes in, because text without a size of its own takes the editor's base
    // font as it is laid out.
    documents_->settings()->apply_editor_base_font(family, size);
    documents_->imported_html_has_explicit_sizes = r.has_explicit_sizes;
    const double t_html = monotonic();
    edit->setHtml(r.content);
    drop_size_adjustments(*edit->document());
    perf(QStringLiteral("open: editor HTML"), t_html);
    documents_->doc_is_trusted = r.trusted;
    documents_->save_format = r.save_format;
    // Applied after setHtml, since the bookmarks and markers in the settings belong to the text
    // just loaded. The older bookmark block is used only when no settings could be parsed, so it
    // can't override newer ones.
    if (data) {
        documents_->settings()->apply_settings(*data, r.has_explicit_sizes);
    } else if (el.legacy_bookmarks && documents_->parts.bookmarks) {
        documents_->parts.bookmarks->load_bookmarks(*el.legacy_bookmarks);
        log(QStringLiteral("Loaded bookmarks from file"));
    }
    // Cleared last, because the steps above may change the document and mark it as modified.
    edit->document()->setModified(false);
    return data_error;
}

// Puts a recovered copy into the editor and returns an empty string on success, otherwise the
// reason. Exceptions are turned into that reason as well, so the caller has a single result to
// check and shows the error itself.
QString DocumentOpener::load_recovered_text(const QString& text) {
    try {
        // The copy arrives as bare text without a file name, so the script extension is given here
        // to have its markers and settings read.
        const script_file::ReadResult r = script_file::read_script_text(
            text, QStringLiteral(".qvlith"),
            [](const QByteArray& data) { return _detect_mime_type(data); });
        start_new_script();
        const QString settings_error = load_html_result(r);
        if (!settings_error.isEmpty()) {
            return settings_error;
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    documents_->set_current_file(std::nullopt);
    documents_->reset_undo();
    // The copy was never saved by the operator: it must ask to be saved.
    editors_->html_edit()->document()->setModified(true);
    Q_EMIT document_loaded();
    return QString();
}

// Asks how to import and does the work in the answer. The checks stand inside the callback because
// the box doesn't block: by the time it is answered, the file or the state of this object may have
// changed.
void DocumentOpener::start_import(const QString& file_path, Kind kind) {
    const QString name = kind_name(int(kind));
    QPointer<DocumentOpener> self(this);
    documents_->dialogs.confirm_import(
        QStringLiteral("%1 Import").arg(name),
        [self, file_path, kind, name](const ImportChoice& choice) {
            if (!self) {
                return;
            }
            if (!choice.proceed) {
                self->services_->log_action(QStringLiteral("Cancelled %1 import").arg(name));
                return;
            }
            // Repeats the test from open_path, since another import may have begun while this box
            // was open.
            if (self->import_running()) {
                log(QStringLiteral("[MAIN] import ignored: another import is running"));
                return;
            }
            QByteArray head;
            QFile file(file_path);
            if (file.open(QIODevice::ReadOnly)) {
                // The checks look only at how the file begins, so 64 KB is enough and a large
                // document isn't read in full just to be refused.
                head = file.read(64 * 1024);
            }
            // A refusal comes before the conversion object and the progress dialog are made, so
            // there is nothing for end_import to clear up.
            const QString refusal = import_refusal(file_path, head);
            if (!refusal.isEmpty()) {
                self->show_open_error(refusal);
                return;
            }
            auto request = std::make_shared<ImportRequest>();
            request->path = file_path;
            request->kind = kind;
            request->plain_text = choice.plain_text;
            self->begin_conversion(request);
        });
}

// Converts a Word or RTF document that carries a different extension and keeps only its text. No
// import box is shown, so the user learns about the lost formatting from the once-only warning. A
// kind other than "docx" or "doc" is treated as RTF.
void DocumentOpener::import_rich_as_plain_text(const QString& file_path, const QString& kind) {
    auto request = std::make_shared<ImportRequest>();
    request->path = file_path;
    request->kind = kind == QLatin1String("docx")  ? Kind::Docx
                    : kind == QLatin1String("doc") ? Kind::Doc
                                                   : Kind::Rtf;
    request->plain_text = true;
    request->warn_formatting = true;
    // The converters go by the name's extension.
    request->renamed = std::make_shared<QTemporaryDir>();
    // An RTF document called act.one.txt is copied as act.one.rtf: completeBaseName drops only the
    // last extension. Cutting the base at 100 characters keeps the copy's name within common file
    // system limits.
    request->converted_path = request->renamed->filePath(
        QFileInfo(file_path).completeBaseName().left(100) + QLatin1Char('.') + kind);
    // The folder's state is tested first because an invalid one has no usable path to copy to.
    if (!request->renamed->isValid() || !QFile::copy(file_path, request->converted_path)) {
        show_open_error(QStringLiteral("Could not prepare %1 for conversion.").arg(file_path));
        return;
    }
    begin_conversion(request);
}

// Starts the converter and the progress dialog. The request goes into all three handlers, and each
// of them must reach end_import, or the dialog would stay up and the finished conversion would
// never be released.
void DocumentOpener::begin_conversion(const std::shared_ptr<ImportRequest>& request) {
    // Replaces the previous object, so no conversion may be running; open_path and the import
    // box's answer both make sure of that. The signals are connected before start, so an early
    // result isn't missed.
    conversion_ = std::make_unique<document_roundtrip::AsyncConversion>();
    connect(conversion_.get(), &document_roundtrip::AsyncConversion::finished, this,
            [this, request](const QString& html) { on_conversion_finished(request, html); });
    connect(conversion_.get(), &document_roundtrip::AsyncConversion::failed, this,
            [this, request](const QString& message) { on_conversion_failed(request, message); });
    connect(conversion_.get(), &document_roundtrip::AsyncConversion::cancelled, this,
            [this, request] {
                services_->log_action(
                    QStringLiteral("Cancelled %1 import").arg(kind_name(int(request->kind))));
                end_import();
            });

    auto* progress = new QProgressDialog(
        QStringLiteral("Importing %1\u2026").arg(QFileInfo(request->path).fileName()),
        QStringLiteral("Cancel"), 0, 0, window_);
    progress->setObjectName(QStringLiteral("import_progress"));
    progress->setWindowTitle(QStringLiteral("Importing %1").arg(kind_name(int(request->kind))));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(PROGRESS_DELAY_MS);
    // With automatic closing and resetting off, the dialog stays until end_import removes it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Cancelling only passes the wish on; the dialog and the conversion are cleared away when the
    // conversion reports that it was cancelled. The test covers a late signal after end_import.
    connect(progress, &QProgressDialog::canceled, this, [this] {
        if (conversion_) {
            conversion_->cancel();
        }
    });
    progress_ = progress;
    // Starts the dialog's waiting time, so a conversion shorter than PROGRESS_DELAY_MS passes
    // without the dialog flashing up.
    progress->setValue(0);
    conversion_->start(request->converted_path.isEmpty() ? request->path : request->converted_path);
}

// The common ending of finished, failed and cancelled conversions. import_finished is sent last,
// when conversion_ is already null, so a listener may start another import right away.
void DocumentOpener::end_import() {
    if (progress_) {
        progress_->hide();
        progress_->deleteLater();
    }
    progress_.clear();
    // The conversion object may still be emitting: let it go after this turn.
    if (conversion_) {
        // Ownership passes from the unique pointer to the event loop. Resetting the pointer
        // instead would delete the object in the middle of its own signal.
        conversion_.release()->deleteLater();
    }
    Q_EMIT import_finished();
}

// Leaves the document without a file, so Save goes through Save As, but remembers the source for
// the proposed name, the dialogs' folder and the recent list.
void DocumentOpener::finish_untitled_import(const QString& file_path) {
    documents_->reset_undo();
    documents_->set_current_file(std::nullopt);
    documents_->imported_from = file_path;
    documents_->set_last_folder_from(file_path);
    if (RecentFiles* recent = documents_->recent_files()) {
        recent->update_recent_files(file_path);
    }
}

// Turns the converter's HTML into the new document. Plain text goes through import_plain_text;
// formatted text is cleaned by kind, loaded, and left untitled. Both ways send document_loaded
// before end_import sends import_finished.
void DocumentOpener::on_conversion_finished(const std::shared_ptr<ImportRequest>& request,
                                            const QString& converted) {
    const QString name = kind_name(int(request->kind));
    if (request->plain_text) {
        import_plain_text(request->path, html_to_text(converted), request->warn_formatting);
        end_import();
        return;
    }
    QString html = converted;
    if (request->kind == Kind::Docx) {
        // Some converted documents show lists as ordinary paragraphs with typed bullets or
        // numbers. Real list tags mean the lists survived, so those documents are left as they
        // are.
        if (!quorvelith_html::docx_html_has_list_tags(html)) {
            html = quorvelith_html::docx_convert_list_like_paragraphs(html);
        }
        html = quorvelith_html::sanitize_docx_html_preserve_styles(html);
    } else {
        // LibreOffice states the body's size in a class of its style sheet
        // ("p.western { font-size: 12pt }"): inlined before the style sheet
        // goes, or the body would take the editor's 30 pt.
        html = quorvelith_html::sanitize_inline_only_html(
            quorvelith_html::prepare_imported_html_for_editing(
                quorvelith_html::tidy_office_html(html)));
    }
    documents_->doc_is_trusted = false;
    start_new_script();
    // Measured on the cleaned HTML, since that is what the editor receives; sizes lost in cleaning
    // must not count.
    documents_->imported_html_has_explicit_sizes =
        quorvelith_html::html_has_explicit_font_sizes(html);
    CustomTextEdit* edit = editors_->html_edit();
    edit->setHtml(html);
    // Shown as it will be saved: the sizes the document states.
    drop_size_adjustments(*edit->document());
    edit->document()->setModified(false);
    documents_->save_format = script_file::FORMAT_HTML;
    finish_untitled_import(request->path);
    log(QStringLiteral("Opened %1 file with formatting (best-effort): %2")
            .arg(name, request->path));
    Q_EMIT document_loaded();
    end_import();
}

// Falls back to the file's own text where that is readable, and otherwise shows the converter's
// message. The original path is read again, not the renamed copy.
void DocumentOpener::on_conversion_failed(const std::shared_ptr<ImportRequest>& request,
                                          const QString& message) {
    const QString name = kind_name(int(request->kind));
    log(QStringLiteral("%1 best-effort import failed; falling back to plain text: %2 (%3)")
            .arg(name, request->path, message));
    // The last resort is the file's own bytes, which only makes sense for a
    // text file; a binary document would fill the editor with garbage.
    QFile file(request->path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    const QString mime = _detect_mime_type(bytes, QString());
    // RTF needs its own test: it is written in plain characters and may be typed as text, but its
    // control words would fill the script.
    if (!mime.startsWith(QLatin1String("text/")) || starts_with_rtf(bytes)) {
        show_open_error(message);
        end_import();
        return;
    }
    import_plain_text(request->path, QString::fromUtf8(bytes), false);
    end_import();
}

// Shared by the reader, the finished conversion and the fallback after a failed one. It doesn't
// call end_import, because the reader gets here without a conversion; the two handlers call it
// themselves afterwards.
void DocumentOpener::import_plain_text(const QString& file_path, const QString& text,
                                       bool show_formatting_warning) {
    start_new_script();
    CustomTextEdit* edit = editors_->html_edit();
    edit->setPlainText(text);
    edit->document()->setModified(false);
    documents_->imported_html_has_explicit_sizes = false;
    documents_->doc_is_trusted = false;
    // The formatting is gone, so text becomes the format a save falls back to when the file name's
    // extension doesn't select one.
    documents_->save_format = script_file::FORMAT_TEXT;
    finish_untitled_import(file_path);
    if (show_formatting_warning) {
        _warn_plain_text_import_once();
    }
    log(QStringLiteral("Imported rich text as plain text: %1").arg(file_path));
    Q_EMIT document_loaded();
}

// The flag is a member, so the warning comes once for each opener object, however many files are
// imported. It is set before the box opens, so a second import can't bring up another while the
// first is still showing.
void DocumentOpener::_warn_plain_text_import_once() {
    if (plain_text_import_warned_) {
        return;
    }
    plain_text_import_warned_ = true;
    documents_->dialogs.warn(
        QStringLiteral("Formatting Warning"),
        QStringLiteral("DOC/DOCX imports strip some formatting. To retain formatting, save as "
                       "HTML in your word processor and open that HTML file in QVLITH."));
}

} // namespace qv
