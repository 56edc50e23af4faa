#pragma once

#include "cues/cue_targets.h"

#include <QGroupBox>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace qv {

class CueTargetStore;

// The settings dialog's "Cue Targets" group: the list of targets, and the
// chosen one's fields (OSC: host, port, address, arguments; HTTP: method,
// URL, body). Save Target stores it when it is complete; the label says
// what is missing otherwise.
class CueTargetsPanel : public QGroupBox {
    Q_OBJECT
public:
    CueTargetsPanel(CueTargetStore* store, QWidget* parent);

    QListWidget* list = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* save_button = nullptr;
    QLineEdit* name_edit = nullptr;
    QComboBox* kind_box = nullptr;
    QLineEdit* host_edit = nullptr;
    QSpinBox* port_spin = nullptr;
    QLineEdit* address_edit = nullptr;
    QLineEdit* arguments_edit = nullptr;
    QComboBox* method_box = nullptr;
    QLineEdit* url_edit = nullptr;
    QPlainTextEdit* body_edit = nullptr;
    QLabel* problem_label = nullptr;

    // The fields as a target.
    CueTarget edited() const;
    // Stores the edited target in place of the chosen one (or as a new one);
    // false, with the reason shown, when it is not complete.
    bool save_edited();

private:
    void refill(const QString& select);
    void show_target(const CueTarget& target);

    QPointer<CueTargetStore> store_;
    // The name of the target being edited, empty for a new one.
    QString editing_;
    QStackedWidget* kind_pages_ = nullptr;
};

} // namespace qv
