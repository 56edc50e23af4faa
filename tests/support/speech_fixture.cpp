/*
 * Makes WAV files by running command-line tools to their end, and scores a recognised word list
 * against the expected one. Both WAV makers block the caller in run() and then check the size of
 * the file as well as the exit code.
 */
#include "support/speech_fixture.h"

#include <QFileInfo>
#include <QProcess>

#include <vector>

namespace qvtest {

namespace {
bool run(const QString& program, const QStringList& args, QString* error) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Waiting here is the test's own thread, for a tool that has to finish.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()) +
                 process.errorString();
        return false;
    }
    return true;
}
} // namespace

bool speak_to_wav(const QString& text, const QString& path, QString* error) {
    const QString raw = path + QStringLiteral(".22k.wav");
    const bool ok =
        run(QStringLiteral("espeak-ng"), {"-v", "en-us", "-s", "160", "-w", raw, text}, error) &&
        run(QStringLiteral("sox"), {"-D", raw, "-r", "16000", "-c", "1", "-b", "16", path}, error);
    QFile::remove(raw);
    // A plain PCM WAV header takes 44 bytes, so a larger file holds samples too.
    return ok && QFileInfo(path).size() > 44;
}

bool silence_to_wav(double seconds, const QString& path, QString* error) {
    return run(QStringLiteral("sox"),
               {"-n", "-r", "16000", "-c", "1", "-b", "16", path, "trim", "0",
                QString::number(seconds)},
               error) &&
           QFileInfo(path).size() > 44;
}

int words_in_order(const QStringList& expected, const QStringList& heard) {
    // Two rows are enough, as a cell needs only its left, upper and upper-left neighbours. For "a
    // b c" against "a c" the last row ends in 2.
    std::vector<int> prev(heard.size() + 1, 0), cur(heard.size() + 1, 0);
    for (int i = 1; i <= expected.size(); ++i) {
        for (int j = 1; j <= heard.size(); ++j) {
            cur[j] = expected.at(i - 1) == heard.at(j - 1) ? prev[j - 1] + 1
                                                           : std::max(prev[j], cur[j - 1]);
        }
        std::swap(prev, cur);
    }
    return prev[heard.size()];
}

} // namespace qvtest
