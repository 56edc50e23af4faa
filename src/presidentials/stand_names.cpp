/*
 * Turns whatever the settings hold into one name per stand, at index stand id minus one, and
 * writes edits back after a pause. The free functions load, repair and save a list.
 * StandNamesStore keeps the working copy in its public `names`, and each edit restarts a
 * single-shot timer that ends in write(). Call flush() before dropping the store, because a
 * pending save dies with its timer.
 */
#include "presidentials/stand_names.h"

#include "app/log.h"
#include "app/settings.h"
#include "presidentials/presets.h"
#include "presidentials/presidential_poles.h"

#include <QTimer>

namespace qv {

QStringList default_stand_names() {
    QStringList names;
    for (int id = 1; id <= PRESIDENTIAL_STAND_COUNT; ++id) {
        names.append(stand_id_to_default_name(id));
    }
    return names;
}

QStringList normalize_stand_names(const QVariant& stored, bool* was_empty) {
    QStringList names;
    const int type = stored.userType();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        for (const QVariant& v : stored.toList()) {
            // Only a real null goes; an empty name reads back as a null
            // QString and must keep its place.
            if (!v.isValid() || v.userType() == QMetaType::Nullptr) {
                continue;
            }
            names.append(v.toString());
        }
    }
    // Taken before padding, which would hide that nothing usable was stored.
    if (was_empty) {
        *was_empty = names.isEmpty();
    }
    const QStringList defaults = default_stand_names();
    if (names.isEmpty()) {
        return defaults;
    }
    while (names.size() < defaults.size()) {
        // The list's own size picks the default: with two names kept, index 2 supplies the third
        // stand's. A dropped null therefore moves later names down one stand.
        names.append(defaults.at(names.size()));
    }
    return names.mid(0, defaults.size());
}

QStringList load_stand_names() {
    try {
        auto settings = prez_settings();
        bool was_empty = false;
        const QStringList names =
            normalize_stand_names(settings->value(STAND_NAMES_KEY), &was_empty);
        // Only an empty result is written back; a padded or cut list stays as stored until the
        // next save.
        if (was_empty) {
            settings->setValue(STAND_NAMES_KEY, names);
            settings->setValue(PREZ_SCHEMA_VERSION_KEY, PREZ_SCHEMA_VERSION);
        }
        return names;
    } catch (...) {
        return default_stand_names();
    }
}

void save_stand_names(const QStringList& names) {
    try {
        auto settings = prez_settings();
        settings->setValue(STAND_NAMES_KEY, names);
        settings->setValue(PREZ_SCHEMA_VERSION_KEY, PREZ_SCHEMA_VERSION);
    } catch (...) {
        log(QStringLiteral("[PREZ] saving stand names failed"));
    }
}

QString stand_display_name(const QStringList& names, int stand_id) {
    const int index = stand_id - 1;
    if (index >= 0 && index < names.size()) {
        // Trimming comes first so leading spaces don't use up the nine characters.
        const QString shown = names.at(index).trimmed().left(STAND_NAME_MAX_CHARS);
        if (!shown.isEmpty()) {
            return shown;
        }
    }
    return stand_id_to_default_name(stand_id);
}

StandNamesStore::StandNamesStore(QObject* parent) : QObject(parent) {
    save_timer_ = new QTimer(this);
    save_timer_->setSingleShot(true);
    save_timer_->setInterval(STAND_NAMES_SAVE_DELAY_MS);
    connect(save_timer_, &QTimer::timeout, this, &StandNamesStore::write);
    reload();
}

void StandNamesStore::reload() {
    names = load_stand_names();
}

void StandNamesStore::set_stand_name(int stand_id, const QString& text) {
    const int index = stand_id - 1;
    if (index < 0 || index >= PRESIDENTIAL_STAND_COUNT) {
        return;
    }
    const QStringList defaults = default_stand_names();
    while (names.size() <= index) {
        names.append(defaults.value(names.size()));
    }
    // Blank text is kept blank here; stand_display_name() puts in the default when reading.
    names[index] = text.trimmed().left(STAND_NAME_MAX_CHARS);
    save_timer_->start();
}

void StandNamesStore::flush() {
    // Without a pending edit nothing is written and saved() is not emitted.
    if (save_timer_->isActive()) {
        save_timer_->stop();
        write();
    }
}

void StandNamesStore::write() {
    save_stand_names(names);
    Q_EMIT saved();
}

} // namespace qv
