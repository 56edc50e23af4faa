/*
 * Edits the store's targets through the list and buttons of NamedListEditor, which reaches this
 * class through the overridden names, show_item, remove_item and save_item. A chosen target is
 * copied into the fields, and saving reads them back, checks them and hands the whole changed list
 * to the store. editing_ holds the stored name of the entry being replaced and is empty for a new
 * one.
 */
#include "cues/cue_targets_panel.h"

#include "app/log.h"
#include "cues/cue_target_store.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

CueTargetsPanel::CueTargetsPanel(CueTargetStore* store, QWidget* parent)
    : NamedListEditor(QStringLiteral("Cue Targets"), QStringLiteral("cue_target"),
                      QStringLiteral("Save Target"), parent),
      store_(store) {
    setObjectName(QStringLiteral("cue_targets_group"));
    QVBoxLayout* right = fields();
    auto* common = new QFormLayout();
    name_edit = new QLineEdit(this);
    name_edit->setObjectName(QStringLiteral("cue_target_name"));
    kind_box = new QComboBox(this);
    // The order matters: index 0 is OSC and 1 is HTTP here, in the pages added to kind_pages_, and
    // in show_target and edited.
    kind_box->addItems({QStringLiteral("OSC"), QStringLiteral("HTTP")});
    common->addRow(QStringLiteral("Name:"), name_edit);
    common->addRow(QStringLiteral("Kind:"), kind_box);
    right->addLayout(common);

    kind_pages_ = new QStackedWidget(this);
    auto* osc = new QWidget();
    auto* osc_form = new QFormLayout(osc);
    osc_form->setContentsMargins(0, 0, 0, 0);
    host_edit = new QLineEdit(osc);
    port_spin = new QSpinBox(osc);
    port_spin->setRange(1, 65535);
    address_edit = new QLineEdit(osc);
    arguments_edit = new QLineEdit(osc);
    arguments_edit->setToolTip(
        QStringLiteral("Separated by spaces: 1 is an integer, 0.5 a float, anything else "
                       "(or \"text in quotes\") a string; {cue} is the cue's name"));
    osc_form->addRow(QStringLiteral("Host:"), host_edit);
    osc_form->addRow(QStringLiteral("Port:"), port_spin);
    osc_form->addRow(QStringLiteral("Address:"), address_edit);
    osc_form->addRow(QStringLiteral("Arguments:"), arguments_edit);
    auto* http = new QWidget();
    auto* http_form = new QFormLayout(http);
    http_form->setContentsMargins(0, 0, 0, 0);
    method_box = new QComboBox(http);
    // These texts are stored as the method itself, so each must be one that CueTarget::problem
    // accepts.
    method_box->addItems({QStringLiteral("POST"), QStringLiteral("GET"), QStringLiteral("PUT"),
                          QStringLiteral("PATCH"), QStringLiteral("DELETE")});
    url_edit = new QLineEdit(http);
    body_edit = new QPlainTextEdit(http);
    body_edit->setMaximumHeight(60);
    body_edit->setToolTip(QStringLiteral("{cue} is the cue's name"));
    http_form->addRow(QStringLiteral("Method:"), method_box);
    http_form->addRow(QStringLiteral("URL:"), url_edit);
    http_form->addRow(QStringLiteral("Body:"), body_edit);
    kind_pages_->addWidget(osc);
    kind_pages_->addWidget(http);
    right->addWidget(kind_pages_);
    connect(kind_box, qOverload<int>(&QComboBox::currentIndexChanged), kind_pages_,
            &QStackedWidget::setCurrentIndex);
    finish();
    connect(add_button, &QPushButton::clicked, name_edit, [this] { name_edit->setFocus(); });
}

QStringList CueTargetsPanel::names() const {
    return store_ ? store_->names() : QStringList();
}

void CueTargetsPanel::show_item(const QString& name) {
    const CueTarget* found = store_ && !name.isEmpty() ? store_->find(name) : nullptr;
    show_target(found ? *found : CueTarget{});
}

void CueTargetsPanel::remove_item(const QString& name) {
    if (!store_) {
        return;
    }
    // Works on a copy, since the store's own list changes through set_targets, which also saves it
    // and emits changed.
    QList<CueTarget> targets = store_->targets();
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [&name](const CueTarget& t) { return t.name == name; }),
                  targets.end());
    log(QStringLiteral("[CUE] Removed cue target %1").arg(name));
    store_->set_targets(targets);
}

void CueTargetsPanel::show_target(const CueTarget& t) {
    name_edit->setText(t.name);
    kind_box->setCurrentIndex(t.kind == CueTarget::Kind::Http ? 1 : 0);
    // The combo box sends no signal when its index stays the same, so the page is also set
    // directly.
    kind_pages_->setCurrentIndex(kind_box->currentIndex());
    host_edit->setText(t.host);
    port_spin->setValue(t.port);
    address_edit->setText(t.address);
    arguments_edit->setText(t.arguments);
    method_box->setCurrentText(t.method);
    url_edit->setText(t.url);
    body_edit->setPlainText(t.body);
    problem_label->clear();
}

// Reads the fields of both kinds, so a target switched from HTTP to OSC keeps its URL and body for
// switching back.
CueTarget CueTargetsPanel::edited() const {
    CueTarget t;
    t.name = name_edit->text().trimmed();
    t.kind = kind_box->currentIndex() == 1 ? CueTarget::Kind::Http : CueTarget::Kind::Osc;
    t.host = host_edit->text().trimmed();
    t.port = port_spin->value();
    t.address = address_edit->text().trimmed();
    // Left untrimmed, as is the body: the parser skips outer spaces itself, and a space inside an
    // unclosed quote is still being typed.
    t.arguments = arguments_edit->text();
    t.method = method_box->currentText();
    t.url = url_edit->text().trimmed();
    t.body = body_edit->toPlainText();
    return t;
}

bool CueTargetsPanel::save_edited() {
    if (!store_) {
        return false;
    }
    const CueTarget t = edited();
    QString problem = t.problem();
    QList<CueTarget> targets = store_->targets();
    // A target may keep its own name but not take another's. Renaming Lights to an existing Sound
    // stops here; otherwise the store would drop the later of the two as a repeat.
    if (problem.isEmpty() && t.name != editing_ && find_cue_target(targets, t.name)) {
        problem = QStringLiteral("Another target has this name");
    }
    if (!problem.isEmpty()) {
        problem_label->setText(problem);
        return false;
    }
    bool replaced = false;
    // Matches the old name, so a renamed target keeps its place in the list. If that entry has
    // since gone from the store, the target is appended as a new one.
    for (CueTarget& existing : targets) {
        if (!editing_.isEmpty() && existing.name == editing_) {
            existing = t;
            replaced = true;
        }
    }
    if (!replaced) {
        targets << t;
    }
    store_->set_targets(targets);
    log(QStringLiteral("[CUE] Saved cue target %1: %2").arg(t.name, t.describe()));
    // From here on the entry is known by its new name; with the old one, a second save after a
    // rename would be refused as a duplicate.
    editing_ = t.name;
    refill(t.name);
    // Set last because show_target clears this label, which would wipe the message if refilling
    // showed the entry again.
    problem_label->setText(QStringLiteral("Saved."));
    return true;
}

} // namespace qv
