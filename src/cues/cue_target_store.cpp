/*
 * Holds the target list in memory and writes it back to the app settings when it changes. Without
 * settings the list starts empty and still works until the program ends.
 */
#include "cues/cue_target_store.h"

#include "app/settings.h"

#include <QSet>

namespace qv {

CueTargetStore::CueTargetStore(QObject* parent) : QObject(parent) {
    if (auto settings = app_settings()) {
        targets_ = CueTarget::load(*settings);
    }
}

QStringList CueTargetStore::names() const {
    QStringList out;
    for (const CueTarget& t : targets_) {
        out << t.name;
    }
    return out;
}

void CueTargetStore::set_targets(const QList<CueTarget>& targets) {
    QList<CueTarget> clean;
    QSet<QString> seen;
    for (CueTarget t : targets) {
        t.name = t.name.trimmed();
        if (t.name.isEmpty() || seen.contains(t.name)) {
            continue;
        }
        seen.insert(t.name);
        clean << t;
    }
    // Compared after cleaning, so input that adds just blank or repeated names neither rewrites
    // the settings nor emits changed.
    if (clean == targets_) {
        return;
    }
    targets_ = clean;
    if (auto settings = app_settings()) {
        CueTarget::save(*settings, targets_);
    }
    Q_EMIT changed();
}

} // namespace qv
