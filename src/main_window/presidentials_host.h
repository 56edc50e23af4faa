#pragma once

#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class QMessageBox;
class QTextEdit;

namespace qv {

class PresidentialMarkerManager;
class PresidentialsDialog;
class ZivaDirivavController;
class AppServices;

// The main window's side of the stands panel: builds it on first use, shows
// the beta warning before a hidden panel shows, remembers the editor cursor
// for "Mark at Cursor", hands fired markers and activation to the panel and
// forgets a closed panel.
class PresidentialsHost : public QObject {
    Q_OBJECT
public:
    PresidentialsHost(QWidget* main_window, ZivaDirivavController* controller,
                      PresidentialMarkerManager* markers, QTextEdit* editor, AppServices* services,
                      const QFont& standard_font, QObject* parent = nullptr);

    PresidentialsDialog* presidentials_dialog() const;
    void toggle_presidentials_dialog();
    // The application became active (called from a zero-delay timer).
    void on_app_active();
    QMessageBox* beta_warning() const;
    // The toolbar's presidentials button, whose place in the window is logged.
    void watch_button(QWidget* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_presidentials_beta_warning(std::function<void()> then);
    void show_panel();
    void log_action(const QString& text) const;

    QWidget* main_window_;
    QPointer<ZivaDirivavController> controller_;
    QPointer<PresidentialMarkerManager> markers_;
    QPointer<QTextEdit> editor_;
    QPointer<AppServices> services_;
    QPointer<PresidentialsDialog> dialog_;
    QPointer<QMessageBox> warning_;
    QFont standard_font_;
    std::optional<int> remembered_cursor_;
    QPointer<QWidget> button_;
    QPoint last_button_centre_;
};

} // namespace qv
