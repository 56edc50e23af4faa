/*
 * Reads a document file as HTML, directly or through a converter program. import_to_html picks the
 * path by extension: HTML files are decoded, .docx goes to the built-in reader, and .doc and .rtf
 * go to a tool chosen among those found. convert_with_tool builds the command, runs it and reads
 * the result from a temporary folder before that folder is deleted. Search paths, time limit and
 * LibreOffice profile are plain globals without a lock, so set them before imports run. Failures
 * surface as DocumentImportError.
 */
#include "documents/document_roundtrip/import_converter.h"

#include "app/clock.h"
#include "app/log.h"
#include "documents/document_roundtrip/docx_reader.h"
#include "text/html_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QUrl>

#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace qv::document_roundtrip {

namespace {

const QString TEXTUTIL = QStringLiteral("textutil");
const QString SOFFICE = QStringLiteral("soffice");
const QString PANDOC = QStringLiteral("pandoc");

// Generous: LibreOffice's first start with a new profile alone takes seconds.
constexpr int DEFAULT_TIMEOUT_MS = 120000;

QStringList g_search_paths;
int g_timeout_ms = DEFAULT_TIMEOUT_MS;
QString g_soffice_profile_dir;

// Puts the converter in a process group of its own, so a time-out can end
// it together with the helpers it started (soffice runs soffice.bin).
class ConverterProcess : public QProcess {
protected:
    // Runs in the child between fork and exec, so helpers started later begin in the new group,
    // whose id equals the child's pid. Code here must keep to async-signal-safe calls.
    void setupChildProcess() override {
#ifdef Q_OS_UNIX
        ::setpgid(0, 0);
#endif
    }
};

void kill_process_tree(QProcess& process) {
#ifdef Q_OS_UNIX
    // Read before killing, because the id is gone once the process has ended. A negative pid
    // addresses the whole group; 0 must be kept out, since it would signal this program's own
    // group.
    const qint64 pid = process.processId();
    if (pid > 0) {
        ::kill(-pid_t(pid), SIGKILL);
    }
#endif
    // Ends the direct child where there are no process groups. The wait, at most 5 seconds, lets
    // QProcess collect it.
    process.kill();
    process.waitForFinished(5000);
}

std::optional<QString> decode_utf8(const QByteArray& data) {
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(data.constData(), data.size(), &state);
    // remainingChars catches a sequence cut off at the end, such as a final lone C3 byte.
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> decode_utf16(const QByteArray& data) {
    // Holds for data without a byte-order mark too.
    bool little_endian = true;
    int start = 0;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const int n = data.size();
    if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        start = 2;
    } else if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        little_endian = false;
        start = 2;
    } else if (!data.contains('\0')) {
        // Without a byte-order mark, text without a single zero byte is not
        // UTF-16 (Latin-1 text of even length would otherwise decode as
        // nonsense).
        return std::nullopt;
    }
    if ((n - start) % 2 != 0) {
        return std::nullopt;
    }
    QString text;
    text.resize((n - start) / 2);
    QChar* out = text.data();
    for (int i = start, k = 0; i < n; i += 2, ++k) {
        // The bytes 41 00 are "A" in little-endian order, 00 41 in big-endian order.
        const ushort unit = little_endian ? ushort(bytes[i] | (bytes[i + 1] << 8))
                                          : ushort((bytes[i] << 8) | bytes[i + 1]);
        out[k] = QChar(unit);
    }
    // Lone surrogates mean the bytes are not UTF-16.
    for (int k = 0; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c.isHighSurrogate()) {
            if (k + 1 >= text.size() || !text.at(k + 1).isLowSurrogate()) {
                return std::nullopt;
            }
            // Steps over the low half just matched, which would otherwise count as lone.
            ++k;
        } else if (c.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

// Drops the last extension alone: "a.b.rtf" gives "a.b".
QString stem_of(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

} // namespace

void set_converter_search_paths(const QStringList& paths) {
    g_search_paths = paths;
}
QStringList converter_search_paths() {
    return g_search_paths;
}
// Zero or a negative value brings back the default.
void set_converter_timeout_ms(int ms) {
    g_timeout_ms = ms > 0 ? ms : DEFAULT_TIMEOUT_MS;
}
int converter_timeout_ms() {
    return g_timeout_ms;
}
void set_soffice_profile_dir(const QString& dir) {
    g_soffice_profile_dir = dir;
}

ConverterTools detect_converter_tools() {
    ConverterTools tools;
    for (const QString& name : {TEXTUTIL, SOFFICE, PANDOC}) {
        ConverterTool tool;
        // With an empty list Qt searches PATH; a non-empty list replaces PATH and does not add to
        // it.
        tool.path = QStandardPaths::findExecutable(name, g_search_paths);
        tool.available = !tool.path.isEmpty();
        tools[name] = tool;
    }
    return tools;
}

QString select_import_converter(const QString& ext, const ConverterTools& tools, bool on_macos) {
    // A tool missing from the map counts as not available, so a partial map will do.
    auto found = [&](const QString& name) {
        const auto it = tools.find(name);
        return it != tools.end() && it->second.available && !it->second.path.isEmpty();
    };
    if (on_macos && found(TEXTUTIL)) {
        return TEXTUTIL;
    }
    if (found(SOFFICE)) {
        return SOFFICE;
    }
    // pandoc does not read .doc. Such a file with pandoc as the one tool found gives an empty
    // result, which import_to_html turns into an error.
    if (found(PANDOC) && (ext == QLatin1String(".rtf") || ext == QLatin1String(".docx"))) {
        return PANDOC;
    }
    return QString();
}

// Tries the strictest encoding first. Marked UTF-16 begins with FE or FF, bytes that never occur
// in UTF-8, and so reaches the second decoder. Latin-1 has a character for every byte and must
// come last. An empty file passes as UTF-8, because the test asks whether there is a value, not
// whether it has text.
QString _read_text_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DocumentImportError(
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    const QByteArray data = file.readAll();
    if (const auto text = decode_utf8(data)) {
        return *text;
    }
    if (const auto text = decode_utf16(data)) {
        return *text;
    }
    return QString::fromLatin1(data.constData(), data.size());
}

// Looks for the expected name first, then takes any file with a wanted extension, in whatever
// case. In that second search the order of extensions beats the order of names: of a.htm and
// b.html, b.html is returned when "html" is listed first. Sorting makes the choice repeatable.
QString _find_converted_file(const QString& out_dir, const QString& stem,
                             const QStringList& extensions) {
    const QDir dir(out_dir);
    for (const QString& ext : extensions) {
        const QString candidate = dir.filePath(stem + QLatin1Char('.') + ext);
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& ext : extensions) {
        const QString suffix = QLatin1Char('.') + ext;
        for (const QString& name : names) {
            if (name.endsWith(suffix, Qt::CaseInsensitive)) {
                return dir.filePath(name);
            }
        }
    }
    return QString();
}

ConverterCommand converter_command(const QString& tool, const QString& program,
                                   const QString& input_path, const QString& out_dir) {
    // An absolute path never starts with "-", so no converter can take the
    // file name for an option.
    const QString input = QFileInfo(input_path).absoluteFilePath();
    const QString stem = stem_of(input);
    ConverterCommand command;
    command.program = program;
    QStringList& args = command.args;
    if (tool == TEXTUTIL) {
        command.output = QDir(out_dir).filePath(stem + QStringLiteral(".html"));
        args << QStringLiteral("-convert") << QStringLiteral("html") << input
             << QStringLiteral("-output") << command.output;
    } else if (tool == SOFFICE) {
        if (!g_soffice_profile_dir.isEmpty()) {
            args << QStringLiteral("-env:UserInstallation=") +
                        QUrl::fromLocalFile(g_soffice_profile_dir).toString(QUrl::FullyEncoded);
        }
        // soffice is given a folder and names the file itself, so command.output stays empty and
        // read_converter_output searches for the result.
        args << QStringLiteral("--headless") << QStringLiteral("--convert-to")
             << QStringLiteral("html") << QStringLiteral("--outdir") << out_dir << input;
    } else if (tool == PANDOC) {
        command.output = QDir(out_dir).filePath(QStringLiteral("output.html"));
        args << input << QStringLiteral("-t") << QStringLiteral("html") << QStringLiteral("-o")
             << command.output;
    } else {
        throw DocumentImportError(QStringLiteral("Unknown converter: %1").arg(tool));
    }
    return command;
}

QString read_converter_output(const QString& tool, const ConverterCommand& command,
                              const QString& out_dir, const QString& input_path) {
    QString output = command.output;
    if (tool == SOFFICE) {
        output = _find_converted_file(out_dir, stem_of(QFileInfo(input_path).absoluteFilePath()),
                                      {QStringLiteral("html"), QStringLiteral("htm")});
        if (output.isEmpty()) {
            throw DocumentImportError(QStringLiteral("soffice did not produce html output"));
        }
    }
    // A tool that reports success without writing its file fails here, when the file cannot be
    // opened.
    return _read_text_file(output);
}

QString convert_with_tool(const QString& tool, const QString& program, const QString& input_path) {
    // Declared before the process and so destroyed after it. The folder goes with its contents on
    // return or throw.
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        throw DocumentImportError(
            QStringLiteral("%1 failed: no temporary folder (%2)").arg(tool, tmp.errorString()));
    }
    const ConverterCommand command = converter_command(tool, program, input_path, tmp.path());

    const double t0 = monotonic();
    ConverterProcess process;
    process.setProgram(command.program);
    process.setArguments(command.args);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A converter that asks for input gets end of file at once and does not wait for the time-out.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    // The limit applies to the start and to the run separately. The error text is saved first
    // because killing the process may replace it.
    if (!process.waitForStarted(g_timeout_ms)) {
        const QString why = process.errorString();
        kill_process_tree(process);
        throw DocumentImportError(QStringLiteral("%1 failed: %2").arg(tool, why));
    }
    if (!process.waitForFinished(g_timeout_ms)) {
        kill_process_tree(process);
        throw DocumentImportError(QStringLiteral("%1 failed: no result after %2 s; stopped")
                                      .arg(tool)
                                      .arg(g_timeout_ms / 1000.0));
    }
    // QProcess collects both channels while it waits, so a full pipe does not stall the converter.
    // Standard output stays out of the message.
    const QByteArray err_bytes = process.readAllStandardError();
    const QString err = QString::fromUtf8(err_bytes.constData(), err_bytes.size());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw DocumentImportError(QStringLiteral("%1 failed: %2").arg(tool, err.trimmed()));
    }
    perf(QStringLiteral("import converter ") + tool, t0);
    return read_converter_output(tool, command, tmp.path(), input_path);
}

QString import_to_html(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    if (ext == QLatin1String(".htm") || ext == QLatin1String(".html")) {
        return _read_text_file(path);
    }
    if (ext != QLatin1String(".doc") && ext != QLatin1String(".rtf") &&
        ext != QLatin1String(".docx")) {
        throw DocumentImportError(QStringLiteral("Unsupported import format: %1").arg(ext));
    }
    // Comes before the tool search, so .docx needs no converter installed.
    if (ext == QLatin1String(".docx")) {
        return docx_to_html(path);
    }
    const ConverterTools tools = detect_converter_tools();
    const QString tool = select_import_converter(ext, tools);
    if (tool.isEmpty()) {
        throw DocumentImportError(QStringLiteral("No converter available for %1 -> html").arg(ext));
    }
    const QString name = QFileInfo(path).fileName();
    const auto pandoc = tools.find(PANDOC);
    // The second attempt needs an .rtf file and pandoc. Otherwise the chosen tool runs once and
    // its error goes straight to the caller.
    const bool pandoc_reads_it =
        ext == QLatin1String(".rtf") && pandoc != tools.end() && pandoc->second.available;
    if (tool != SOFFICE || !pandoc_reads_it) {
        QString html = convert_with_tool(tool, tools.at(tool).path, path);
        log(QStringLiteral("[IMPORT] %1 read with %2").arg(name, tool));
        return html;
    }
    // LibreOffice reads RTF best; what it cannot load, or finds no text in,
    // pandoc often still reads.
    QString why;
    try {
        QString html = convert_with_tool(tool, tools.at(tool).path, path);
        // A zero exit code does not prove that the text was read: HTML whose body holds nothing
        // but blanks counts as a failure too.
        if (!HtmlTree::parse(html).body().text().trimmed().isEmpty()) {
            log(QStringLiteral("[IMPORT] %1 read with %2").arg(name, tool));
            return html;
        }
        why = QStringLiteral("no text");
    } catch (const DocumentImportError& e) {
        why = e.message();
    }
    log(QStringLiteral("[IMPORT] LibreOffice could not read %1 (%2); reading it with pandoc")
            .arg(name, why));
    // Outside the try block, so a pandoc failure reaches the caller; the reason LibreOffice failed
    // is then in the log alone.
    QString html = convert_with_tool(PANDOC, pandoc->second.path, path);
    log(QStringLiteral("[IMPORT] %1 read with %2").arg(name, PANDOC));
    return html;
}

} // namespace qv::document_roundtrip
