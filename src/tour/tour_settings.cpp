/*
 * Keeps the tour's three values in the user store and uses the stored version to decide whether an
 * update message is due. Every function that touches a key gets its own handle from
 * user_settings(), and those that write sync straight afterwards. maybe_show_updated_card reads
 * the old version, builds the text from it, and only then overwrites it.
 */
#include "tour/tour_settings.h"

#include "app/log.h"
#include "app/settings.h"

#include <QMessageBox>

namespace qv::tour_settings {

namespace {
const QString AUTO_START_KEY = QStringLiteral("tour_auto_start_enabled");
const QString COUNT_KEY = QStringLiteral("tour_autostart_count");
const QString LAST_SEEN_KEY = QStringLiteral("last_seen_version");
} // namespace

bool get_tour_auto_start_enabled() {
    const auto s = user_settings();
    return _coerce_bool(s->value(AUTO_START_KEY), true);
}

void set_tour_auto_start_enabled(bool enabled) {
    const auto s = user_settings();
    s->setValue(AUTO_START_KEY, enabled);
    s->sync();
}

int get_tour_autostart_count() {
    const auto s = user_settings();
    return load_persistent_setting(*s, COUNT_KEY, 0).toInt();
}

int increment_tour_autostart_count() {
    const int count = get_tour_autostart_count() + 1;
    const auto s = user_settings();
    s->setValue(COUNT_KEY, count);
    s->sync();
    return count;
}

QString last_seen_version() {
    const auto s = user_settings();
    return s->value(LAST_SEEN_KEY).toString();
}

void mark_tour_seen(const QString& version) {
    const auto s = user_settings();
    s->setValue(LAST_SEEN_KEY, version);
    s->sync();
}

QString updated_message(const QString& previous_version, const QString& new_version) {
    // Trimming only catches blank versions; the comparison is exact, so "1.2" and "1.2 " count as
    // different.
    if (new_version.trimmed().isEmpty() || previous_version.trimmed().isEmpty() ||
        previous_version == new_version) {
        return QString();
    }
    return QStringLiteral("Quorvelith has been updated to version %1 (previously %2)")
        .arg(new_version, previous_version);
}

QWidget* maybe_show_updated_card(QWidget* parent, const QString& current_version) {
    const QString previous = last_seen_version();
    const QString text = updated_message(previous, current_version);
    // Leaves before anything is stored, so a first run keeps the version key as it was.
    if (text.isEmpty()) {
        return nullptr;
    }
    // Must come after the read above. Storing before the box shows means the same change is not
    // announced again at the next start.
    mark_tour_seen(current_version);
    log(QStringLiteral("[TOUR] Showing updated message (previous=%1, new=%2)")
            .arg(previous, current_version));
    // Shown without a nested event loop: start-up carries on under it.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Quorvelith Updated"),
                                text, QMessageBox::Ok, parent);
    // The box deletes itself when closed, so the returned pointer must not be used after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

} // namespace qv::tour_settings
