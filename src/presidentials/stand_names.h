#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

class QTimer;

namespace qv {

inline const QString STAND_NAMES_KEY = QStringLiteral("presidentials/stand_names");
inline constexpr int STAND_NAME_MAX_CHARS = 9;
inline constexpr int STAND_NAMES_SAVE_DELAY_MS = 250;

// Stand A .. Stand O, one per catalogue stand.
QStringList default_stand_names();

// Cleans a stored value into fifteen names: not a list counts as empty; null
// entries are dropped; short lists are padded with defaults, long ones cut.
// An empty value gives the defaults. *was_empty tells the caller to store them.
QStringList normalize_stand_names(const QVariant& stored, bool* was_empty = nullptr);

// Reads the stored names; when none are stored, writes the defaults at once.
QStringList load_stand_names();
void save_stand_names(const QStringList& names);

// What a stand's name field shows: the stored name trimmed and cut to nine
// characters, or the default name when that is blank.
QString stand_display_name(const QStringList& names, int stand_id);

// The operator's stand names while a panel is open: every edit is stored in
// memory at once and written 250 ms after the last one.
class StandNamesStore : public QObject {
    Q_OBJECT
public:
    explicit StandNamesStore(QObject* parent = nullptr);

    QStringList names;

    void reload();
    QString display_name(int stand_id) const { return stand_display_name(names, stand_id); }
    // Stores the trimmed text (at most nine characters) and restarts the save timer.
    void set_stand_name(int stand_id, const QString& text);
    // Writes now if a save is pending.
    void flush();
    QTimer* save_timer() const { return save_timer_; }

Q_SIGNALS:
    void saved();

private:
    void write();
    QTimer* save_timer_ = nullptr;
};

} // namespace qv
