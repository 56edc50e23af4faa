#include "entry/startup.h"

#include "app/app_info.h"
#include "app/command_line.h"
#include "app/glyph_cache_limit.h"
#include "app/guarded_application.h"
#include "app/log.h"
#include "app/os_check.h"
#include "app/platform_choice.h"
#include "app/settings.h"
#include "app/watchdog.h"
#include "entry/selftest.h"
#include "main_window/standby_wiring.h"
#include "main_window/teleprompter_app.h"
#include "platform/thread_stacks.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <typeinfo>

// Resources of a static library are registered only when referenced.
static void qv_init_desktop_resources() {
    Q_INIT_RESOURCE(desktop);
}

namespace qv {

namespace {

QString argv_repr(const std::vector<std::string>& args) {
    QStringList quoted;
    for (const auto& a : args) {
        quoted << QStringLiteral("'%1'").arg(QString::fromStdString(a));
    }
    return QStringLiteral("[") + quoted.join(QStringLiteral(", ")) + QStringLiteral("]");
}

bool env_is_one(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

void report_sharp_icons() {
    QString dpr = QStringLiteral("unknown");
    try {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            dpr = QString::number(screen->devicePixelRatio());
        }
    } catch (...) {
        dpr = QStringLiteral("error");
    }
    log(QStringLiteral("Sharp icons enabled: QT_SCALE_FACTOR=%1 screen_dpr=%2")
            .arg(QString::fromLocal8Bit(qgetenv("QT_SCALE_FACTOR")), dpr));
}

void apply_tooltip_look(QApplication& app) {
    log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
            QStringLiteral("Quorvelith: setting tooltip stylesheet"));
    const QFont font = app.font();
    app.setStyleSheet(tooltip_style_sheet(font.pointSizeF(), font.family()));
    log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
            QStringLiteral("Quorvelith: configuring tooltip palette"));
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, Qt::black);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    QToolTip::setPalette(palette);
}

int run_steps(int argc, char** argv) {
    // 1-2: command line and demo flag.
    std::vector<std::string> args(argv, argv + argc);
    log(QStringLiteral("[MAIN] entering main"));
    log(QStringLiteral("[MAIN] initial argv=") + argv_repr(args));
    apply_demo_cli_flags(args);
    log(QStringLiteral("[DEMO] DEMO_TYPEWRITER_ENABLED=") +
        detail::to_log_text(DEMO_TYPEWRITER_ENABLED));

    // 3-4: minimum OS, then the self-test instead of the program.
    enforce_min_os_year(MIN_SUPPORTED_OS_YEAR);
    if (env_is_one("SELFTEST")) {
        std::exit(run_selftest(argc, argv));
    }

    // 5-6: icon reporting and the forced Qt scale factor.
    const bool sharp_icons = env_is_one("QUORVELITH_SHARP_ICONS");
    if (const char* force = std::getenv("QUORVELITH_FORCE_QT_SCALE_FACTOR")) {
        qputenv("QT_SCALE_FACTOR", QByteArray(force));
    }
    apply_platform_choice();
    // Nothing here draws with OpenGL, yet the xcb platform would load GLX for
    // every window, and with it Mesa and LLVM: tens of MB for nothing. The
    // user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", QByteArrayLiteral("none"));
    }
    // The prompt's text is larger than the glyphs Qt caches by default.
    apply_glyph_cache_limit();

    // 7: the application object, with the remaining arguments (which Qt keeps
    // pointers to for the life of the application).
    log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
            QStringLiteral("Quorvelith: creating QApplication"));
    static std::vector<std::string> kept_args;
    static std::vector<char*> kept_argv;
    kept_args = args;
    for (auto& a : kept_args) {
        kept_argv.push_back(a.data());
    }
    kept_argv.push_back(nullptr);
    static int qt_argc = int(kept_args.size());
    // Icons carry the screen's pixel ratio; without this they blur at 2x.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    GuardedApplication app(qt_argc, kept_argv.data());
    // The desktop entry and the window share one icon and one application id.
    qv_init_desktop_resources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/desktop/quorvelith.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.mycompany.Quorvelith"));

    // 8-9: heartbeat and stall watchdog; both optional.
    start_heartbeat(&app);
    start_qvlith_watchdog();

    // 10: enlarged application font. A non-numeric scale ends start-up.
    const double ui_scale = parse_ui_scale(std::getenv("QUORVELITH_UI_SCALE"));
    QFont font = app.font();
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * ui_scale);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * ui_scale)));
    }
    QApplication::setFont(font);

    // 11-12.
    if (sharp_icons) {
        report_sharp_icons();
    }
    apply_tooltip_look(app);

    // 13: the main window.
    log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
            QStringLiteral("Quorvelith: constructing TeleprompterApp window"));
    // A file named on the command line that exists takes the sample's place.
    const QString named_file = startup_file_argument(QCoreApplication::arguments());
    const bool opens_named_file = !named_file.isEmpty() && QFileInfo::exists(named_file);
    auto window = std::make_unique<TeleprompterApp>(!opens_named_file);
    window->record_app_opened();

    // 14: show, update check, event loop.
    log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
            QStringLiteral("Quorvelith: TeleprompterApp constructed, showing window"));
    window->show();
    try {
        window->start_update_check();
    } catch (const std::exception& e) {
        log(QStringLiteral("[MAIN] update check failed to start: %1").arg(e.what()));
    }
    // A recovered script and the file named on the command line load once
    // the loop runs, so their boxes and imports behave as after any command.
    const QString startup_file = startup_file_argument(QCoreApplication::arguments());
    const std::optional<StandbyTarget> standby = standby_argument(QCoreApplication::arguments());
    QTimer::singleShot(0, window.get(), [w = window.get(), startup_file, standby] {
        w->open_startup_documents(startup_file);
        if (standby) {
            // The code comes from the environment (a script starting the
            // standby), else the operator types it.
            const QString code = qEnvironmentVariable("QUORVELITH_STANDBY_CODE");
            if (code.isEmpty()) {
                w->standby()->ask_and_follow();
            } else {
                w->standby()->follow(standby->host, standby->port, code);
            }
        }
    });
    log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
            QStringLiteral("Quorvelith: entering Qt event loop"));
    // Marks the first turn of the loop: start-up is over once it prints.
    QTimer::singleShot(0, &app, [] { log(QStringLiteral("[MAIN] event loop running")); });
    const int rc = app.exec();
    window.reset();
    return rc;
}

} // namespace

int run_main(int argc, char** argv) {
    if (log_printing_enabled()) {
        // Log lines should reach a pipe as they happen, not when a buffer fills.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    }
    ENABLE_DEBUG_LOGGING = _env_flag(
        std::getenv("QVLITH_LOG") ? QVariant(QString::fromLocal8Bit(std::getenv("QVLITH_LOG")))
                                  : QVariant(),
        false);
    try {
        return run_steps(argc, argv);
    } catch (const std::exception& e) {
        log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
                QStringLiteral("Quorvelith: fatal error in main: %1('%2')")
                    .arg(QString::fromLatin1(typeid(e).name()), QString::fromUtf8(e.what())));
        if (log_printing_enabled()) {
            log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
                    platform::dump_all_thread_stacks());
        }
        return 1;
    } catch (...) {
        log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
                QStringLiteral("Quorvelith: fatal error in main: unknown exception"));
        return 1;
    }
}

} // namespace qv
