#pragma once

#include "documents/document_roundtrip/import_error.h"

#include <QString>
#include <QStringList>

#include <map>

namespace qv::document_roundtrip {

// The document converters the import can use, by name: "textutil" (macOS),
// "soffice" (LibreOffice) and "pandoc".
struct ConverterTool {
    bool available = false;
    QString path; // empty when not found
};
using ConverterTools = std::map<QString, ConverterTool>;

// Reads a document as an HTML string: HTML files as text, DOCX with the
// built-in reader, DOC and RTF through a converter found on the system.
// Throws DocumentImportError with a message for the log.
QString import_to_html(const QString& path);

// Looks the three tools up on the search path, anew on every call.
ConverterTools detect_converter_tools();

#ifdef Q_OS_MACOS
constexpr bool RUNNING_ON_MACOS = true;
#else
constexpr bool RUNNING_ON_MACOS = false;
#endif

// The tool to convert a file with this extension (".doc", lower case), or an
// empty string. textutil is only considered on macOS.
QString select_import_converter(const QString& ext, const ConverterTools& tools,
                                bool on_macos = RUNNING_ON_MACOS);

// A file's text: UTF-8, else UTF-16 (with a byte-order mark, or without one
// when the bytes hold the zero bytes that UTF-16 text has), else Latin-1.
QString _read_text_file(const QString& path);

// In out_dir: STEM.EXT for the first extension for which it exists; else the
// first file (by name) ending in the first extension that any file has; else
// an empty string.
QString _find_converted_file(const QString& out_dir, const QString& stem,
                             const QStringList& extensions);

// The command line of one converter for a file, writing into out_dir, and
// the file it writes (empty for soffice, whose output is looked for).
struct ConverterCommand {
    QString program;
    QStringList args;
    QString output;
};
ConverterCommand converter_command(const QString& tool, const QString& program,
                                   const QString& input_path, const QString& out_dir);
// The HTML a finished converter wrote. Throws DocumentImportError.
QString read_converter_output(const QString& tool, const ConverterCommand& command,
                              const QString& out_dir, const QString& input_path);

// Runs one converter on a file in a fresh temporary folder and returns the
// HTML it wrote. Throws DocumentImportError on failure or time-out.
QString convert_with_tool(const QString& tool, const QString& program, const QString& input_path);

// Seams for tests and special set-ups.
// Folders searched for the tools instead of PATH (empty: PATH).
void set_converter_search_paths(const QStringList& paths);
QStringList converter_search_paths();
// How long a converter may run before it is killed.
void set_converter_timeout_ms(int ms);
int converter_timeout_ms();
// A LibreOffice profile folder for soffice (empty: its default profile).
void set_soffice_profile_dir(const QString& dir);

} // namespace qv::document_roundtrip
