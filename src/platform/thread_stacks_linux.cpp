/*
 * Collects stack traces on Linux and turns them into text, with fixed replies on other platforms.
 * For a full dump, the calling thread walks the thread ids in /proc/self/task and signals them one
 * at a time. The signalled thread's handler writes its frames into the single global slot, and the
 * dumping thread polls the slot's state, copies the frames out and releases it. Symbol lookup and
 * demangling allocate memory, so they run in the dumping thread and not in the handler.
 */
#include "platform/thread_stacks.h"

#if defined(__linux__)

#include <QDir>
#include <QFile>

#include <cxxabi.h>
#include <dirent.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace qv::platform {

namespace {

// Each thread is asked for its stack with a real-time signal; the handler
// only calls backtrace() into a fixed slot, which is async-signal-safe once
// the unwinder has been loaded.
constexpr int kMaxFrames = 64;
// Not constexpr, because glibc works out SIGRTMIN at run time.
const int kStackSignal = SIGRTMIN + 3;

// Handshake between the dumping thread and the handler: the dumper sets 1, the handler fills
// frames and depth and then sets 2, and the dumper returns it to 0 after copying or giving up.
struct Slot {
    std::atomic<int> state{0}; // 0 idle, 1 requested, 2 filled
    void* frames[kMaxFrames];
    int depth = 0;
};

Slot g_slot;
std::mutex g_dump_mutex;
std::atomic<bool> g_prepared{false};

void on_stack_signal(int) {
    // The handler can interrupt code between a failed call and its look at errno, so the value is
    // put back on exit.
    const int saved_errno = errno;
    // A signal that arrives while nothing is requested leaves the slot alone. State 2 is stored
    // last, so a reader that sees it also sees the finished frames and depth.
    if (g_slot.state.load() == 1) {
        g_slot.depth = ::backtrace(g_slot.frames, kMaxFrames);
        g_slot.state.store(2);
    }
    errno = saved_errno;
}

QString demangle_line(const char* symbol) {
    // backtrace_symbols gives "binary(mangled+0x1f) [0x...]".
    QString line = QString::fromLocal8Bit(symbol);
    const char* open = std::strchr(symbol, '(');
    const char* plus = open ? std::strchr(open, '+') : nullptr;
    // Skips lines without a symbol name, such as "app(+0x1f)". For "app(_Z3barv+0x1f)" the name
    // _Z3barv is replaced by bar(); a plain C name fails to demangle and the line stays as it was.
    if (open && plus && plus > open + 1) {
        std::string mangled(open + 1, plus);
        int status = 0;
        char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
        if (status == 0 && demangled) {
            line.replace(QString::fromStdString(mangled), QString::fromLocal8Bit(demangled));
        }
        std::free(demangled);
    }
    return line;
}

QString thread_name(int tid) {
    QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    if (f.open(QIODevice::ReadOnly)) {
        return QString::fromLocal8Bit(f.readAll()).trimmed();
    }
    return QString();
}

} // namespace

void prepare_thread_stack_capture() {
    if (g_prepared.exchange(true)) {
        return;
    }
    void* warm[2];
    ::backtrace(warm, 2); // loads libgcc's unwinder outside any signal handler
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = on_stack_signal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR in
    // threads that know nothing of the dump.
    sa.sa_flags = SA_RESTART;
    ::sigaction(kStackSignal, &sa, nullptr);
}

QString dump_all_thread_stacks() {
    // The handler must be in place before the first signal goes out: the default action of a
    // real-time signal ends the process.
    prepare_thread_stack_capture();
    // There is one slot for the whole process, so dumps run one after another.
    std::lock_guard<std::mutex> lock(g_dump_mutex);
    const pid_t pid = ::getpid();
    const pid_t self = pid_t(::syscall(SYS_gettid));
    QString out;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        const int tid = task.toInt();
        out += QStringLiteral("Thread %1 (%2)%3:\n")
                   .arg(tid)
                   .arg(thread_name(tid))
                   .arg(tid == pid ? QStringLiteral(", main") : QString());
        void* frames[kMaxFrames];
        int depth = 0;
        if (tid == self) {
            depth = ::backtrace(frames, kMaxFrames);
        } else {
            g_slot.state.store(1);
            if (::syscall(SYS_tgkill, pid, tid, kStackSignal) != 0) {
                g_slot.state.store(0);
                out += QStringLiteral("  (thread ended)\n");
                continue;
            }
            // A thread blocked with the signal masked never answers; give up after 200 ms.
            for (int i = 0; i < 200 && g_slot.state.load() != 2; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (g_slot.state.load() != 2) {
                g_slot.state.store(0);
                out += QStringLiteral("  (no answer)\n");
                continue;
            }
            depth = g_slot.depth;
            // Copied before the release, since the next thread's handler reuses the same slot.
            std::memcpy(frames, g_slot.frames, sizeof(void*) * size_t(depth));
            g_slot.state.store(0);
        }
        char** symbols = ::backtrace_symbols(frames, depth);
        for (int i = 0; i < depth; ++i) {
            out += QStringLiteral("  #%1 ").arg(i) +
                   (symbols ? demangle_line(symbols[i]) : QStringLiteral("?")) + QLatin1Char('\n');
        }
        // backtrace_symbols returns one allocated block, so the strings in it are not freed one by
        // one.
        std::free(symbols);
    }
    return out;
}

QString current_thread_stack() {
    void* frames[kMaxFrames];
    const int depth = ::backtrace(frames, kMaxFrames);
    QString out;
    char** symbols = ::backtrace_symbols(frames, depth);
    if (!symbols) {
        return out;
    }
    // Frame 0 is this function.
    for (int i = 1; i < depth; ++i) {
        // Renumbered so that the caller is #0: a depth of 5 prints frames 1 to 4 as #0 to #3.
        out += QStringLiteral("  #%1 ").arg(i - 1) + demangle_line(symbols[i]) + QLatin1Char('\n');
    }
    std::free(symbols);
    return out;
}

} // namespace qv::platform

#else

namespace qv::platform {
// No handler exists here, so there is nothing to prepare; callers can still use all three
// functions without a platform test.
void prepare_thread_stack_capture() {}
QString dump_all_thread_stacks() {
    return QStringLiteral("(stack traces of other threads are not available on this platform)\n");
}
QString current_thread_stack() {
    return QStringLiteral("(stack traces are not available on this platform)\n");
}
} // namespace qv::platform

#endif
