#pragma once

#include <QString>

namespace qv::platform {

// Prepares stack capture (installs the signal handler, loads the unwinder)
// so a later dump needs no allocation inside a signal handler.
void prepare_thread_stack_capture();

// The current stack of every thread of the process as readable text, one
// block per thread. Called from the watchdog thread while the UI thread may
// be stuck; it never blocks for long (threads that do not answer within a
// short time are reported as such).
QString dump_all_thread_stacks();

// The calling thread's own stack as readable text, innermost frame first.
QString current_thread_stack();

} // namespace qv::platform
