/*
 * Watches key-downs in other applications through AppKit, calling the Objective-C runtime from
 * plain C++. start() registers a hand-built block with NSEvent; AppKit calls it for a key-down,
 * and it leads back to the monitor object, which turns the event into a key name and sorted
 * modifiers for the handler. The block lives inside the monitor, so the object must stay at one
 * address and unregister before it dies.
 */
#include "platform/global_key_monitor.h"

#if defined(Q_OS_MACOS) || defined(__APPLE__)

#include <QApplication>
#include <QHash>
#include <QTimer>

#include <objc/message.h>
#include <objc/runtime.h>

#include <algorithm>

// The block runtime's class for blocks that capture nothing on the stack
// (libSystem; Clang's block ABI).
extern "C" void* _NSConcreteGlobalBlock[32];

namespace qv::platform {

namespace {

// AppKit constants (NSEvent.h), so this file stays plain C++.
constexpr unsigned long long NS_EVENT_MASK_KEY_DOWN = 1ULL << 10;
constexpr unsigned long NS_SHIFT = 1UL << 17;
constexpr unsigned long NS_CONTROL = 1UL << 18;
constexpr unsigned long NS_OPTION = 1UL << 19;
constexpr unsigned long NS_COMMAND = 1UL << 20;
// Keeps the upper bits, where the four masks above lie (17 to 20), and drops the device-dependent
// lower 16.
constexpr unsigned long NS_DEVICE_INDEPENDENT = 0xffff0000UL;

// Virtual key codes of the macOS keyboard layout (HIToolbox, kVK_*).
const QHash<unsigned short, QString>& key_code_names() {
    static const QHash<unsigned short, QString> names{
        {0x7E, QStringLiteral("Up")},        {0x7D, QStringLiteral("Down")},
        {0x7B, QStringLiteral("Left")},      {0x7C, QStringLiteral("Right")},
        {0x24, QStringLiteral("Return")},    {0x30, QStringLiteral("Tab")},
        {0x31, QStringLiteral("Space")},     {0x35, QStringLiteral("Escape")},
        {0x33, QStringLiteral("Backspace")}, {0x75, QStringLiteral("Delete")},
    };
    return names;
}

// Names a key by the last character it types, with letters in upper case: "l" gives "L" and 0x1b
// gives "Escape". An empty result sends the caller to the key code table; arrow keys end there,
// since AppKit reports them as private-use characters.
QString key_name_from_characters(const QString& chars) {
    if (chars.isEmpty()) {
        return QString();
    }
    const QChar c = chars.back();
    switch (c.unicode()) {
    case ' ':
        return QStringLiteral("Space");
    case '\r':
    case '\n':
        return QStringLiteral("Return");
    case '\t':
        return QStringLiteral("Tab");
    case 0x1b:
        return QStringLiteral("Escape");
    case 0x7f:
        return QStringLiteral("Backspace");
    default:
        break;
    }
    if (c.isLetter()) {
        return QString(c).toUpper();
    }
    if (c.isDigit()) {
        return QString(c);
    }
    return QString();
}

class MacGlobalKeyMonitor;

// A block literal laid out by hand (Clang's block ABI): a global block is
// never copied to the heap, so it must outlive the monitor registration,
// which it does as a member of the monitor.
struct BlockDescriptor {
    unsigned long reserved;
    unsigned long size;
};
// The first five fields follow the order and types the block ABI fixes, so they must not be
// rearranged. Captured data comes after them, here the owner.
struct HandlerBlock {
    void* isa;
    int flags;
    int reserved;
    void (*invoke)(HandlerBlock*, id);
    const BlockDescriptor* descriptor;
    MacGlobalKeyMonitor* owner;
};
constexpr int BLOCK_IS_GLOBAL = 1 << 28;
const BlockDescriptor HANDLER_DESCRIPTOR{0, sizeof(HandlerBlock)};

// objc_msgSend has to be called through the exact type of the target method, so R and the argument
// types must match the selector's real signature; the compiler cannot check them.
template <typename R, typename... A> R send(id target, const char* selector, A... args) {
    using Fn = R (*)(id, SEL, A...);
    return reinterpret_cast<Fn>(objc_msgSend)(target, sel_registerName(selector), args...);
}

class MacGlobalKeyMonitor final : public GlobalKeyMonitor {
public:
    MacGlobalKeyMonitor() {
        event_class_ = objc_getClass("NSEvent");
        if (!event_class_) {
            reason_ = QStringLiteral("macOS accessibility APIs unavailable: %1")
                          .arg(QStringLiteral("no NSEvent class"));
            return;
        }
        // The block is filled in only when NSEvent exists; without the class, start() returns
        // before it would use it.
        block_.isa = _NSConcreteGlobalBlock;
        block_.flags = BLOCK_IS_GLOBAL;
        block_.reserved = 0;
        block_.invoke = &MacGlobalKeyMonitor::invoke;
        block_.descriptor = &HANDLER_DESCRIPTOR;
        block_.owner = this;
    }
    // Unregisters first, because AppKit holds the address of block_, which goes away with this
    // object.
    ~MacGlobalKeyMonitor() override { stop(); }

    bool supported() const override { return event_class_ != nullptr; }
    QString failure_reason() const override { return reason_; }
    bool running() const override { return monitor_ != nullptr; }

    bool start(const QList<GlobalCombination>&, Handler handler) override {
        if (!event_class_) {
            return false;
        }
        // A second start keeps the registration and swaps the handler, so key-downs are not
        // reported twice.
        if (monitor_) {
            handler_ = std::move(handler);
            return true;
        }
        handler_ = std::move(handler);
        using AddFn = id (*)(Class, SEL, unsigned long long, void*);
        SEL add = sel_registerName("addGlobalMonitorForEventsMatchingMask:handler:");
        // The selector is a class method, so the lookup goes to the metaclass, which
        // object_getClass returns for a class object.
        if (!class_respondsToSelector(object_getClass(reinterpret_cast<id>(event_class_)), add)) {
            reason_ = QStringLiteral("addGlobalMonitorForEventsMatchingMask:handler: missing");
            handler_ = nullptr;
            return false;
        }
        id monitor = reinterpret_cast<AddFn>(objc_msgSend)(event_class_, add,
                                                           NS_EVENT_MASK_KEY_DOWN, &block_);
        if (!monitor) {
            reason_ = QStringLiteral("macOS denied accessibility access.");
            handler_ = nullptr;
            return false;
        }
        // The returned monitor is autoreleased; keep it until removeMonitor:.
        monitor_ = send<id>(monitor, "retain");
        reason_.clear();
        return true;
    }

    void stop() override {
        if (!monitor_) {
            return;
        }
        using RemoveFn = void (*)(Class, SEL, id);
        // The registration is removed before the retained reference is released, since
        // removeMonitor: needs the monitor object alive.
        reinterpret_cast<RemoveFn>(objc_msgSend)(event_class_, sel_registerName("removeMonitor:"),
                                                 monitor_);
        send<void>(monitor_, "release");
        monitor_ = nullptr;
        handler_ = nullptr;
    }

private:
    // A plain function pointer carries no object, but the block ABI passes the block itself first,
    // and its owner field leads to the monitor.
    static void invoke(HandlerBlock* block, id event) { block->owner->on_event(event); }

    void on_event(id event) {
        // Keys meant for the program's own windows take the in-app path.
        if (QApplication::activeWindow() || !handler_ || !event) {
            return;
        }
        GlobalCombination combination;
        id chars = send<id>(event, "charactersIgnoringModifiers");
        if (chars) {
            const char* utf8 = send<const char*>(chars, "UTF8String");
            combination.key = key_name_from_characters(QString::fromUtf8(utf8 ? utf8 : ""));
        }
        // Keys without a usable character are named by position: the up arrow has key code 0x7E
        // and becomes "Up". A key found in neither way is dropped below.
        if (combination.key.isEmpty()) {
            combination.key = key_code_names().value(send<unsigned short>(event, "keyCode"));
        }
        if (combination.key.isEmpty()) {
            return;
        }
        const unsigned long flags =
            send<unsigned long>(event, "modifierFlags") & NS_DEVICE_INDEPENDENT;
        if (flags & NS_COMMAND) {
            combination.modifiers << QStringLiteral("Ctrl");
        }
        if (flags & NS_OPTION) {
            combination.modifiers << QStringLiteral("Alt");
        }
        if (flags & NS_CONTROL) {
            combination.modifiers << QStringLiteral("Meta");
        }
        if (flags & NS_SHIFT) {
            combination.modifiers << QStringLiteral("Shift");
        }
        // GlobalCombination::identity() joins the list as it stands, so the order must be fixed:
        // Command, Option and Shift are added as Ctrl, Alt, Shift and sorted to Alt, Ctrl, Shift.
        std::sort(combination.modifiers.begin(), combination.modifiers.end());
        handler_(combination);
    }

    Class event_class_ = nullptr;
    id monitor_ = nullptr;
    HandlerBlock block_{};
    Handler handler_;
    QString reason_;
};

} // namespace

std::unique_ptr<GlobalKeyMonitor> make_global_key_monitor() {
    return std::make_unique<MacGlobalKeyMonitor>();
}

} // namespace qv::platform

#endif
