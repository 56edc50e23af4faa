#pragma once

#include <QString>

#include <functional>

namespace qv {

// An exception that reached the event loop.
struct UnhandledException {
    QString type;
    QString message;
    QString traceback;
};

// The process-wide handler of unhandled exceptions. The default one prints
// the exception to standard error. Installing returns the previous handler,
// so a new one can pass exceptions on.
using UnhandledExceptionHandler = std::function<void(const UnhandledException&)>;
UnhandledExceptionHandler set_unhandled_exception_handler(UnhandledExceptionHandler handler);
void report_unhandled_exception(const UnhandledException& exception);
void print_unhandled_exception(const UnhandledException& exception);

// Describes the exception being handled; call only inside a catch block.
UnhandledException describe_current_exception();

} // namespace qv
