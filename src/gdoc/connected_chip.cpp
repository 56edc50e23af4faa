/*
 * Turns a document name into what the toolbar chip shows, and keeps that name in the settings.
 * update() normalises the name, shows or hides the widgets and refreshes the tooltip;
 * set_problem() only adds a failure text to the tooltip. Both work on the same stored name, and an
 * empty one means disconnected.
 */
#include "gdoc/connected_chip.h"

#include "app/settings.h"

#include <QFrame>
#include <QLabel>

namespace qv {

namespace {
const QString kKey = QStringLiteral("connection/connected_to_target");
}

ConnectedChip::ConnectedChip(QFrame* chip, QLabel* icon, QLabel* label)
    : chip_(chip), icon_(icon), label_(label) {}

// " No One " and blank text both become empty; other names are only trimmed.
QString ConnectedChip::stored_text(const QString& target_text) {
    const QString t = target_text.trimmed();
    return t.compare(QLatin1String("no one"), Qt::CaseInsensitive) == 0 ? QString() : t;
}

// The cut text is 25 characters long with its ellipsis: a name of 25 stays whole, one of 26 keeps
// its first 24.
QString ConnectedChip::display_text(const QString& name) {
    return name.size() > 25 ? name.left(24) + QStringLiteral("\u2026") : name;
}

QString ConnectedChip::persisted_text() {
    return app_settings()->value(kKey, QString()).toString();
}

QString ConnectedChip::update(const QString& target_text, bool persist) {
    const QString stored = stored_text(target_text);
    const bool connected = !stored.isEmpty();
    // A failure belongs to one document, so a new name drops it. Updating with the same name keeps
    // it.
    if (stored != stored_) {
        problem_.clear();
    }
    stored_ = stored;
    if (label_) {
        label_->setText(connected ? display_text(stored) : QString());
        label_->setVisible(connected);
    }
    if (chip_) {
        chip_->setVisible(connected);
    }
    show_tooltip();
    // A disconnect is saved too, as an empty name.
    if (persist) {
        app_settings()->setValue(kKey, stored);
    }
    return stored;
}

void ConnectedChip::set_problem(const QString& problem) {
    // Without a connected document there is nothing to report on, so the problem is discarded.
    problem_ = stored_.isEmpty() ? QString() : problem;
    show_tooltip();
}

QString ConnectedChip::tooltip() const {
    if (problem_.isEmpty()) {
        return stored_;
    }
    return QStringLiteral("%1\nThe last update failed: %2. Showing the last version received; "
                          "trying again at the next check.")
        .arg(stored_, problem_);
}

void ConnectedChip::show_tooltip() {
    const QString text = tooltip();
    for (QWidget* w : {static_cast<QWidget*>(label_), static_cast<QWidget*>(icon_),
                       static_cast<QWidget*>(chip_)}) {
        if (w) {
            w->setToolTip(text);
        }
    }
}

} // namespace qv
