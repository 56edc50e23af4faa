#pragma once

// What the in-window document tests share: a recorder that answers every box
// at once and remembers it, and small file helpers.

#include "documents/document_commands.h"
#include "documents/document_dialogs.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace qvtest {

// The boxes a test saw, as "title|text". Every box answers at once, as the
// real ones do when the operator clicks.
struct Recorder {
    QStringList boxes;
    qv::FileChoice save_choice;
    bool marker_loss_answer = true;
    bool confirm_answer = false;
    qv::DocumentDialogs::Recovery recovery_answer = qv::DocumentDialogs::Recovery::Restore;
    int question_answer = QMessageBox::Cancel;

    void install(qv::DocumentCommands* dc);
};

// save_file with the Recorder's immediate answers: whether it wrote.
bool save(qv::DocumentCommands* dc, const QString& path);
QByteArray read_all(const QString& path);
void write_all(const QString& path, const QByteArray& data);

} // namespace qvtest
