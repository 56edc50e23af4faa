#pragma once

#include <QApplication>

namespace qv {

// The application object. An exception thrown by any event handler would
// otherwise leave Qt's event loop in an undefined state; here it is caught,
// handed to the unhandled-exception handler, and the program keeps running.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace qv
