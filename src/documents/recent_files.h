#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

#include <QMenu>

namespace qv {

// The recent-files list (app store key "recent_files", newest first, at most
// MAX_RECENT existing files, no duplicates) and the Open Recent menu.
class RecentFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_RECENT = 10;

    explicit RecentFiles(QObject* parent = nullptr);

    // The menu rebuilt on every update.
    void set_menu(QMenu* menu) { menu_ = menu; }

    // Puts `file_path` first (when given), drops missing files and
    // duplicates, stores the list and rebuilds the menu.
    void update_recent_files(const std::optional<QString>& file_path = std::nullopt);

    const QStringList& files() const { return files_; }

    // "~" expanded and made absolute.
    static QString normalise(const QString& path);

Q_SIGNALS:
    void open_requested(const QString& path);

private:
    void rebuild_menu();

    QPointer<QMenu> menu_;
    QStringList files_;
};

} // namespace qv
