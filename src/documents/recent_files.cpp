/*
 * Keeps the list of recently opened paths in the application settings and mirrors it in a menu. An
 * update reads the stored list afresh, cleans and reorders it, writes it back, copies it to files_
 * and then rebuilds the menu from that copy. Choosing an entry only emits open_requested with the
 * full path.
 */
#include "documents/recent_files.h"

#include "app/log.h"
#include "app/settings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace qv {

namespace {
const QString RECENT_FILES_KEY = QStringLiteral("recent_files");
}

RecentFiles::RecentFiles(QObject* parent) : QObject(parent) {}

QString RecentFiles::normalise(const QString& path) {
    QString p = path;
    if (p == QLatin1String("~") || p.startsWith(QLatin1String("~/"))) {
        // mid(1) keeps the slash: with the home "/home/u", "~/a.txt" becomes "/home/u/a.txt".
        p = QDir::homePath() + p.mid(1);
    }
    return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
}

void RecentFiles::update_recent_files(const std::optional<QString>& file_path) {
    auto settings = app_settings();
    const QVariant stored = settings->value(RECENT_FILES_KEY);
    QStringList raw;
    if (stored.type() == QVariant::String) {
        raw << stored.toString();
    } else {
        raw = stored.toStringList();
    }
    QStringList list;
    for (const QString& entry : raw) {
        if (entry.isEmpty()) {
            continue;
        }
        const QString p = normalise(entry);
        if (!list.contains(p)) {
            list << p;
        }
    }
    if (file_path && !file_path->isEmpty()) {
        const QString p = normalise(*file_path);
        // Removing before prepending moves a path already listed to the front instead of listing
        // it twice.
        list.removeAll(p);
        list.prepend(p);
    }
    QStringList kept;
    for (const QString& p : list) {
        if (QFileInfo::exists(p)) {
            kept << p;
        }
    }
    // Runs after the missing files are dropped, so they take none of the places; the entries at
    // the end, the oldest, go first.
    while (kept.size() > MAX_RECENT) {
        kept.removeLast();
    }
    settings->setValue(RECENT_FILES_KEY, kept);
    files_ = kept;
    rebuild_menu();
}

void RecentFiles::rebuild_menu() {
    if (!menu_) {
        return;
    }
    menu_->clear();
    if (files_.isEmpty()) {
        QAction* none = menu_->addAction(QStringLiteral("No recent files"));
        none->setEnabled(false);
        menu_->setEnabled(false);
        log(QStringLiteral("Updated recent files list: []"));
        return;
    }
    for (const QString& path : files_) {
        QAction* action = menu_->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        // The path is captured by value because files_ is replaced on the next update.
        connect(action, &QAction::triggered, this, [this, path] { Q_EMIT open_requested(path); });
    }
    menu_->setToolTipsVisible(true);
    menu_->setEnabled(true);
    log(QStringLiteral("Updated recent files list: [%1]").arg(files_.join(QStringLiteral(", "))));
}

} // namespace qv
