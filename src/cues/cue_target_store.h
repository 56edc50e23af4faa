#pragma once

#include "cues/cue_targets.h"

#include <QList>
#include <QObject>

namespace qv {

// The operator's list of cue targets, kept in the app store; the one writer
// of that list. Everything that shows or uses targets listens to `changed`.
class CueTargetStore : public QObject {
    Q_OBJECT
public:
    explicit CueTargetStore(QObject* parent = nullptr);

    const QList<CueTarget>& targets() const { return targets_; }
    const CueTarget* find(const QString& name) const { return find_cue_target(targets_, name); }
    QStringList names() const;
    // Stores the list (names trimmed, nameless and repeated names dropped).
    void set_targets(const QList<CueTarget>& targets);

Q_SIGNALS:
    void changed();

private:
    QList<CueTarget> targets_;
};

} // namespace qv
