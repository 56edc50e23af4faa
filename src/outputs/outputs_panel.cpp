/*
 * Edits the stored outputs through a form of name, screen, flips, markers and zoom. show_item()
 * loads an output into the fields, and save_edited() reads them back through edited(), checks them
 * against the other outputs and hands the whole list to the store. editing_ holds the name under
 * which the edited output is stored, which tells a change or rename from a new output. Without a
 * store the list is empty and saving returns false.
 */
#include "outputs/outputs_panel.h"

#include "app/log.h"
#include "outputs/output_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

QString screen_text(const QString& name, const QRect& g) {
    return QStringLiteral("%1 (%2x%3 at %4,%5)")
        .arg(name)
        .arg(g.width())
        .arg(g.height())
        .arg(g.x())
        .arg(g.y());
}

} // namespace

OutputsPanel::OutputsPanel(OutputStore* store, QWidget* parent)
    : NamedListEditor(QStringLiteral("Outputs"), QStringLiteral("output"),
                      QStringLiteral("Save Output"), parent),
      store_(store) {
    setObjectName(QStringLiteral("outputs_group"));
    auto* form = new QFormLayout();
    name_edit = new QLineEdit(this);
    name_edit->setObjectName(QStringLiteral("output_name"));
    screen_box = new QComboBox(this);
    screen_box->setObjectName(QStringLiteral("output_screen"));
    form->addRow(QStringLiteral("Name:"), name_edit);
    form->addRow(QStringLiteral("Screen:"), screen_box);
    flip_horizontal = new QCheckBox(QStringLiteral("Flip horizontally"), this);
    flip_vertical = new QCheckBox(QStringLiteral("Flip vertically"), this);
    eyeline = new QCheckBox(QStringLiteral("Show the eyeline band"), this);
    play_marker = new QCheckBox(QStringLiteral("Show the play marker"), this);
    form->addRow(QString(), flip_horizontal);
    form->addRow(QString(), flip_vertical);
    form->addRow(QString(), eyeline);
    form->addRow(QString(), play_marker);
    zoom_box = new QSpinBox(this);
    zoom_box->setObjectName(QStringLiteral("output_zoom"));
    // The range starts one below the smallest zoom. That extra value stands for "no zoom set", and
    // the spin box shows its special text there instead of a number.
    zoom_box->setRange(OutputConfig::ZOOM_MIN - 1, OutputConfig::ZOOM_MAX);
    zoom_box->setSuffix(QStringLiteral(" %"));
    zoom_box->setSpecialValueText(QStringLiteral("Fit to the prompt's lines"));
    zoom_box->setToolTip(QStringLiteral("The output's text size. Fitted, it shows as many lines "
                                        "as the main prompt does."));
    form->addRow(QStringLiteral("Zoom:"), zoom_box);
    fields()->addLayout(form);
    finish();
    connect(add_button, &QPushButton::clicked, name_edit, [this] { name_edit->setFocus(); });
}

QStringList OutputsPanel::names() const {
    QStringList out;
    if (store_) {
        for (const OutputConfig& o : store_->outputs()) {
            out << o.name;
        }
    }
    return out;
}

void OutputsPanel::show_item(const QString& name) {
    // An empty or unknown name falls back to a default OutputConfig, which resets the form for a
    // new output.
    const OutputConfig* found = store_ && !name.isEmpty() ? store_->find(name) : nullptr;
    show_output(found ? *found : OutputConfig{});
}

void OutputsPanel::remove_item(const QString& name) {
    if (!store_) {
        return;
    }
    // Works on a copy: the store's list is read-only from outside, and only set_outputs() saves it
    // and tells the listeners.
    QList<OutputConfig> outputs = store_->outputs();
    outputs.erase(std::remove_if(outputs.begin(), outputs.end(),
                                 [&name](const OutputConfig& o) { return o.name == name; }),
                  outputs.end());
    log(QStringLiteral("[OUTPUT] Removed output %1").arg(name));
    store_->set_outputs(outputs);
}

void OutputsPanel::fill_screens(const OutputConfig& config) {
    screen_box->clear();
    // An output without a screen name counts as found, so that a new output adds no "not
    // connected" entry.
    bool remembered_there = config.screen_name.isEmpty();
    for (QScreen* s : QGuiApplication::screens()) {
        // The item data is a list of name and geometry in that order; edited() reads it back by
        // position, so both places must change together.
        screen_box->addItem(screen_text(s->name(), s->geometry()),
                            QVariantList{s->name(), s->geometry()});
        remembered_there = remembered_there || s->name() == config.screen_name;
    }
    if (!remembered_there) {
        // The output's screen is unplugged now; it stays the output's.
        screen_box->addItem(screen_text(config.screen_name, config.screen_geometry) +
                                QStringLiteral(", not connected"),
                            QVariantList{config.screen_name, config.screen_geometry});
    }
    // Selects by name, so an output keeps its choice when its screen's geometry has changed. For a
    // new output no name matches, and the box stays on its first entry, which Qt selects when an
    // empty box is filled.
    for (int i = 0; i < screen_box->count(); ++i) {
        if (screen_box->itemData(i).toList().value(0).toString() == config.screen_name) {
            screen_box->setCurrentIndex(i);
        }
    }
}

void OutputsPanel::show_output(const OutputConfig& config) {
    name_edit->setText(config.name);
    fill_screens(config);
    flip_horizontal->setChecked(config.flips.horizontal);
    flip_vertical->setChecked(config.flips.vertical);
    eyeline->setChecked(config.eyeline);
    play_marker->setChecked(config.play_marker);
    // An output without a zoom goes to the box's minimum and so shows the fitting text; edited()
    // turns that back into no zoom.
    zoom_box->setValue(config.zoom.value_or(zoom_box->minimum()));
    problem_label->clear();
}

OutputConfig OutputsPanel::edited() const {
    OutputConfig o;
    o.name = name_edit->text().trimmed();
    const QVariantList screen = screen_box->currentData().toList();
    o.screen_name = screen.value(0).toString();
    // The geometry comes from the chosen entry: the present one for a connected screen, the
    // remembered one for a screen that is unplugged.
    o.screen_geometry = screen.value(1).toRect();
    o.flips.horizontal = flip_horizontal->isChecked();
    o.flips.vertical = flip_vertical->isChecked();
    o.eyeline = eyeline->isChecked();
    o.play_marker = play_marker->isChecked();
    // Only values above the minimum are stored: ZOOM_MIN itself is one above it and counts as a
    // zoom, while the minimum leaves `zoom` empty.
    if (zoom_box->value() > zoom_box->minimum()) {
        o.zoom = zoom_box->value();
    }
    return o;
}

bool OutputsPanel::save_edited() {
    if (!store_) {
        return false;
    }
    const OutputConfig o = edited();
    QString problem;
    QList<OutputConfig> outputs = store_->outputs();
    if (o.name.isEmpty()) {
        problem = QStringLiteral("The output needs a name");
    } else if (o.screen_name.isEmpty()) {
        problem = QStringLiteral("The output needs a screen");
    }
    for (const OutputConfig& other : outputs) {
        // The output being edited is passed over, or saving it under its own name and screen would
        // clash with itself. Once a problem is found the rest are passed over too, so the first
        // one is reported.
        if (!problem.isEmpty() || other.name == editing_) {
            continue;
        }
        if (other.name == o.name) {
            problem = QStringLiteral("Another output has this name");
        } else if (other.screen_name == o.screen_name) {
            problem =
                QStringLiteral("Output %1 already shows on %2").arg(other.name, o.screen_name);
        }
    }
    if (!problem.isEmpty()) {
        problem_label->setText(problem);
        return false;
    }
    bool replaced = false;
    for (OutputConfig& existing : outputs) {
        // Looks for the old name, so a rename from "A" to "B" overwrites A's entry and keeps its
        // place in the list. With editing_ empty, or its entry gone from the store, the output is
        // appended instead.
        if (!editing_.isEmpty() && existing.name == editing_) {
            existing = o;
            replaced = true;
        }
    }
    if (!replaced) {
        outputs << o;
    }
    store_->set_outputs(outputs);
    log(QStringLiteral("[OUTPUT] Saved output %1 on %2").arg(o.name, o.screen_name));
    // Takes the new name before the refill, so that another save replaces this entry instead of
    // adding a second one.
    editing_ = o.name;
    refill(o.name);
    // Set after the refill, because show_output() clears this label whenever it fills the form.
    problem_label->setText(QStringLiteral("Saved."));
    return true;
}

} // namespace qv
