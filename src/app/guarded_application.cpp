/*
 * Wraps Qt's event delivery so that an exception from a handler is described and reported while
 * still being caught, and the event then counts as not handled.
 */
#include "app/guarded_application.h"

#include "app/unhandled_exception.h"

namespace qv {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report_unhandled_exception(describe_current_exception());
    }
    return false;
}

} // namespace qv
