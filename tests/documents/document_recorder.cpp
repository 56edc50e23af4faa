/*
 * Answers a DocumentCommands object's dialogs without a user and logs the message boxes, so that a
 * test can run a save or an open straight through. Each handler calls its reply before it returns.
 * The answers come from the recorder's fields at the time of the call, so a test may change them
 * between two commands. The file helpers below let tests prepare and inspect the files.
 */
#include "document_recorder.h"

#include <QFile>
#include <QtTest>

#include <optional>

namespace qvtest {

using namespace qv;

// The handlers hold this recorder's address, so it must exist whenever a dialog is called. The two
// path dialogs and the import question leave no entry in boxes.
void Recorder::install(DocumentCommands* dc) {
    dc->dialogs.info = [this](const QString& t, const QString& x) { boxes << t + '|' + x; };
    dc->dialogs.warn = [this](const QString& t, const QString& x) { boxes << t + '|' + x; };
    dc->dialogs.ask = [this](const QString& t, const QString& x,
                             DocumentDialogs::Reply<int> answered) {
        boxes << t + '|' + x;
        answered(question_answer);
    };
    dc->dialogs.confirm = [this](const QString& t, const QString& x,
                                 DocumentDialogs::Reply<bool> answered) {
        boxes << t + '|' + x;
        answered(confirm_answer);
    };
    dc->dialogs.confirm_marker_loss = [this](DocumentDialogs::Reply<bool> answered) {
        boxes << QStringLiteral("Marker Loss");
        answered(marker_loss_answer);
    };
    dc->dialogs.save_path =
        [this](const QString&, const QString&, const QStringList&, const QString&,
               DocumentDialogs::Reply<const FileChoice&> chosen) { chosen(save_choice); };
    dc->dialogs.open_path = [](const QString&, const QString&, const QStringList&, const QString&,
                               DocumentDialogs::Reply<const FileChoice&> chosen) {
        chosen(FileChoice{});
    };
    dc->dialogs.confirm_import = [](const QString&,
                                    DocumentDialogs::Reply<const ImportChoice&> answered) {
        answered(ImportChoice{true, false});
    };
    dc->dialogs.offer_recovery =
        [this](const QString&, const QString& name,
               DocumentDialogs::Reply<DocumentDialogs::Recovery> answered) {
            boxes << QStringLiteral("Recover|") + name;
            answered(recovery_answer);
        };
}

bool save(DocumentCommands* dc, const QString& path) {
    // The optional tells a reply of false from no reply at all, which is recorded as a test
    // failure.
    std::optional<bool> written;
    dc->save_file(path, [&](bool w) { written = w; });
    if (!written) {
        QTest::qFail("save_file did not finish", __FILE__, __LINE__);
    }
    return written.value_or(false);
}

QByteArray read_all(const QString& path) {
    // A file that can't be opened and an empty file both give an empty result.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_all(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace qvtest
