#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv {

// Insert Cue: the cue's name and one of the operator's targets. Opened
// without blocking; `chosen` carries the answer.
class InsertCueDialog : public QDialog {
    Q_OBJECT
public:
    InsertCueDialog(const QStringList& targets, QWidget* parent);

    QComboBox* target_box = nullptr;
    QLineEdit* name_edit = nullptr;
    QPushButton* insert_button = nullptr;

Q_SIGNALS:
    void chosen(const QString& name, const QString& target);
};

} // namespace qv
