/*
 * Describes the exception being handled as type, message and stack, and passes such records to one
 * replaceable, process-wide handler. The mutex guards the handler variable, not the handler's run;
 * until another is installed, records go to standard error.
 */
#include "app/unhandled_exception.h"

#include "platform/thread_stacks.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <typeinfo>

namespace qv {

namespace {
std::mutex g_handler_mutex;
UnhandledExceptionHandler g_handler = &print_unhandled_exception;

QString demangled(const char* name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // The raw name stands in when demangling fails. The demangled text is allocated with malloc,
    // hence the free below, which accepts null.
    QString out = QString::fromLatin1(status == 0 && text ? text : name);
    std::free(text);
    return out;
}
} // namespace

UnhandledExceptionHandler set_unhandled_exception_handler(UnhandledExceptionHandler handler) {
    std::lock_guard<std::mutex> lock(g_handler_mutex);
    UnhandledExceptionHandler previous = std::move(g_handler);
    // An empty handler restores the default, so the stored one can be called without a check.
    g_handler =
        handler ? std::move(handler) : UnhandledExceptionHandler(&print_unhandled_exception);
    return previous;
}

void report_unhandled_exception(const UnhandledException& exception) {
    UnhandledExceptionHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handler_mutex);
        // The copy lets the handler run outside the lock, so it may itself install another handler
        // without deadlocking.
        handler = g_handler;
    }
    try {
        handler(exception);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unhandled exception handler failed: %s\n", e.what());
    }
}

void print_unhandled_exception(const UnhandledException& exception) {
    std::fprintf(stderr, "Unhandled exception %s: %s\n%s", qPrintable(exception.type),
                 qPrintable(exception.message), qPrintable(exception.traceback));
    std::fflush(stderr);
}

UnhandledException describe_current_exception() {
    UnhandledException out;
    out.traceback = platform::current_thread_stack();
    const std::type_info* type = abi::__cxa_current_exception_type();
    out.type = type ? demangled(type->name()) : QStringLiteral("unknown");
    try {
        // Rethrowing is how the message is reached, so this must be called while an exception is
        // being handled; otherwise a bare throw terminates the process.
        throw;
    } catch (const std::exception& e) {
        out.message = QString::fromUtf8(e.what());
    } catch (...) {
        out.message = QString();
    }
    return out;
}

} // namespace qv
