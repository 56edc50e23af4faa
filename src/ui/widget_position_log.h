#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QWidget;

namespace qv {

// Logs where a widget's centre sits in its window ("[UI] {name} at x,y")
// each time it is shown, moved or resized to a new place, or an enclosing
// widget moves it (a scrolled page): the usage log says what the operator
// could reach, and the end-to-end tests click it. A centre scrolled or cut
// out of sight is logged as "[UI] {name} out of view" instead.
class WidgetPositionLog : public QObject {
    Q_OBJECT
public:
    // Watches `widget`; the watcher is the widget's child and ends with it.
    static void watch(QWidget* widget, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WidgetPositionLog(QWidget* widget, const QString& name);
    void report();
    // Watches the widgets between this one and its window, which move it
    // in the window without moving it in its parent.
    void watch_ancestors();
    QWidget* widget_;
    QString name_;
    QList<QPointer<QWidget>> ancestors_;
    QPoint last_;
    bool last_in_view_ = false;
    bool reported_ = false;
    bool pending_ = false;
};

} // namespace qv
