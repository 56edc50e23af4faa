#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QWidget;

namespace qv {

// Logs where a widget's centre sits in its window ("[UI] {name} at x,y")
// each time it is shown, moved or resized to a new place: the usage log says
// what the operator could reach, and the end-to-end tests click it.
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
    QWidget* widget_;
    QString name_;
    QPoint last_;
    bool pending_ = false;
};

} // namespace qv
