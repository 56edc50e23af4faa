/*
 * Answers questions about the Mac and the application bundle, each from its own source: a child
 * process for the system version, the dynamic loader for the executable path, the bundle's
 * property list for its version and the kernel for the hardware model. run_tool carries both the
 * version query and the alert, which osascript shows from a separate process, so no Qt application
 * object is needed. bundle_version starts from executable_path, so an unresolved path also means
 * no bundle version. Nothing is cached here; each call asks its source again.
 */
#include "platform/os_info.h"

#if defined(Q_OS_MACOS) || defined(__APPLE__)

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>

#include <mach-o/dyld.h>
#include <spawn.h>
#include <sys/sysctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

extern char** environ;

namespace qv::platform {

namespace {

// Runs a tool with an argument list (never a shell) and returns its output.
// The time-out is enforced by polling the child; 0 means no time-out.
std::optional<QByteArray> run_tool(const std::vector<std::string>& argv, int timeout_ms) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // posix_spawnp needs a null-terminated array. The pointers before it borrow the strings in
    // argv, which outlive the spawn call.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        return std::nullopt;
    }
    QByteArray out;
    char buf[4096];
    ssize_t n;
    // Reads until end of file, which comes only once every write end is closed; that is why the
    // parent closes its own copy first. Draining before the wait keeps a child with much output
    // from stalling on a full pipe.
    while ((n = ::read(pipefd[0], buf, sizeof(buf))) > 0) {
        out.append(buf, int(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    int waited = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (timeout_ms > 0 && waited >= timeout_ms) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        ::usleep(10000);
        waited += 10;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

QByteArray json_string(const QString& s) {
    // A JSON string literal is also a valid AppleScript string literal here.
    QByteArray doc = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    // The string was wrapped in a one-element array to make a valid document, so the two brackets
    // are cut off again: ["Hi"] becomes "Hi" with its quotes and escapes kept.
    return doc.mid(1, doc.size() - 2);
}

} // namespace

bool is_mac() {
    return true;
}

std::optional<QString> product_version() {
    auto out = run_tool({"sw_vers", "-productVersion"}, 5000);
    if (!out) {
        return std::nullopt;
    }
    return QString::fromUtf8(*out).trimmed();
}

bool show_blocking_alert(const QString& title, const QString& message) {
    const QByteArray script = "display alert " + json_string(title) + " message " +
                              json_string(message) +
                              " as critical buttons {\"Quit\"} default button \"Quit\"";
    // The tool's exit status does not matter; only whether it could run.
    run_tool({"osascript", "-e", script.toStdString()}, 10000);
    return true;
}

QString executable_path() {
    char buf[PATH_MAX];
    uint32_t size = sizeof(buf);
    // A non-zero result means the path does not fit the buffer. canonicalFilePath below then
    // resolves symbolic links, and gives an empty string if the file no longer exists.
    if (_NSGetExecutablePath(buf, &size) != 0) {
        return QString();
    }
    return QFileInfo(QString::fromUtf8(buf)).canonicalFilePath();
}

std::optional<QString> bundle_version() {
    const QString exe = executable_path();
    if (exe.isEmpty()) {
        return std::nullopt;
    }
    // For App.app/Contents/MacOS/App, dir() is Contents/MacOS and cdUp() moves to Contents, where
    // Info.plist lies.
    QDir contents = QFileInfo(exe).dir();
    if (!contents.cdUp()) {
        return std::nullopt;
    }
    QFile plist(contents.filePath(QStringLiteral("Info.plist")));
    if (!plist.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Info.plist in a bundle is an XML property list: <key>…</key><string>…</string>.
    QXmlStreamReader xml(&plist);
    QString last_key;
    QString short_version;
    QString bundle_version_text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("key")) {
            last_key = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("string")) {
            const QString value = xml.readElementText().trimmed();
            if (last_key == QLatin1String("CFBundleShortVersionString")) {
                short_version = value;
            } else if (last_key == QLatin1String("CFBundleVersion")) {
                bundle_version_text = value;
            }
            // A key belongs to the first string after it only. Without the reset, later strings of
            // an array value would be taken for the same key.
            last_key.clear();
        }
    }
    // The short version wins wherever it stands in the file; CFBundleVersion is the fallback when
    // it is absent or blank.
    if (!short_version.isEmpty()) {
        return short_version;
    }
    if (!bundle_version_text.isEmpty()) {
        return bundle_version_text;
    }
    return std::nullopt;
}

// The same value `sysctl -n hw.model` prints, read without a child process.
std::optional<QString> hardware_model() {
    size_t size = 0;
    if (sysctlbyname("hw.model", nullptr, &size, nullptr, 0) != 0 || size == 0) {
        return std::nullopt;
    }
    // The first call gave just the size. The extra zero byte guarantees a terminator for fromUtf8,
    // whatever the kernel wrote.
    std::vector<char> buffer(size + 1, '\0');
    if (sysctlbyname("hw.model", buffer.data(), &size, nullptr, 0) != 0) {
        return std::nullopt;
    }
    const QString model = QString::fromUtf8(buffer.data()).trimmed();
    if (model.isEmpty()) {
        return std::nullopt;
    }
    return model;
}

} // namespace qv::platform

#endif
