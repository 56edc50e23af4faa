/*
 * Collects a cue name and a target and hands both over through chosen, then closes as accepted;
 * Cancel closes without emitting it. The target list is filled once, from the constructor's
 * argument, so later changes to the targets do not appear in an open dialog.
 */
#include "cues/insert_cue_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

InsertCueDialog::InsertCueDialog(const QStringList& targets, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("insert_cue_dialog"));
    setWindowTitle(QStringLiteral("Insert Cue"));
    auto* form = new QFormLayout(this);
    name_edit = new QLineEdit(this);
    name_edit->setObjectName(QStringLiteral("cue_name_edit"));
    name_edit->setMaxLength(200);
    name_edit->setPlaceholderText(QStringLiteral("Lights up"));
    target_box = new QComboBox(this);
    target_box->setObjectName(QStringLiteral("cue_target_box"));
    target_box->addItems(targets);
    form->addRow(QStringLiteral("Cue name:"), name_edit);
    form->addRow(QStringLiteral("Target:"), target_box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    insert_button = buttons->addButton(QStringLiteral("Insert"), QDialogButtonBox::AcceptRole);
    insert_button->setDefault(true);
    // With no targets there is nothing to insert, which leaves Cancel as the way out.
    insert_button->setEnabled(!targets.isEmpty());
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (target_box->currentText().isEmpty()) {
            return;
        }
        // The name may be empty after trimming and is passed on as it is.
        Q_EMIT chosen(name_edit->text().trimmed(), target_box->currentText());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

} // namespace qv
