#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFrame;
class QPushButton;

namespace qv {

// The main window's "Script has changed" banner: shown while a change of the
// connected document is held back because the prompt scrolls. "OK" hides it
// for that change; a different change shows it again.
class GdocUpdateBanner : public QObject {
    Q_OBJECT
public:
    GdocUpdateBanner(QFrame* banner, QPushButton* ok, std::function<void()> adjust_height,
                     std::function<void(const QString&)> log_action, QObject* parent = nullptr);

    void mark_pending(const QString& content_hash);
    void clear_pending();
    void dismiss();

    bool pending() const { return pending_; }
    bool dismissed() const { return dismissed_; }
    bool shown() const;

private:
    void set_visible(bool visible);

    QFrame* banner_;
    std::function<void()> adjust_height_;
    std::function<void(const QString&)> log_action_;
    bool pending_ = false;
    QString hash_;
    bool dismissed_ = false;
};

} // namespace qv
