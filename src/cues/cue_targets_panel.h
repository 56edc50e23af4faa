#pragma once

#include "cues/cue_targets.h"
#include "ui/named_list_editor.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;

namespace qv {

class CueTargetStore;

// The settings dialog's "Cue Targets" group: the list of targets, and the
// chosen one's fields (OSC: host, port, address, arguments; HTTP: method,
// URL, body). Save Target stores it when it is complete; the label says
// what is missing otherwise.
class CueTargetsPanel : public NamedListEditor {
    Q_OBJECT
public:
    CueTargetsPanel(CueTargetStore* store, QWidget* parent);

    QLineEdit* name_edit = nullptr;
    QComboBox* kind_box = nullptr;
    QLineEdit* host_edit = nullptr;
    QSpinBox* port_spin = nullptr;
    QLineEdit* address_edit = nullptr;
    QLineEdit* arguments_edit = nullptr;
    QComboBox* method_box = nullptr;
    QLineEdit* url_edit = nullptr;
    QPlainTextEdit* body_edit = nullptr;

    // The fields as a target.
    CueTarget edited() const;
    // Stores the edited target in place of the chosen one (or as a new one);
    // false, with the reason shown, when it is not complete.
    bool save_edited();

protected:
    QStringList names() const override;
    void show_item(const QString& name) override;
    void remove_item(const QString& name) override;
    void save_item() override { save_edited(); }

private:
    void show_target(const CueTarget& target);

    QPointer<CueTargetStore> store_;
    QStackedWidget* kind_pages_ = nullptr;
};

} // namespace qv
