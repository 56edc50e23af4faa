/*
 * Decides which stored outputs have a window and on which screen. Signals from the screens, the
 * store, the prompt state and the prompt window lead to queue_evaluate(), which folds a burst of
 * them into one evaluate() on a later turn of the event loop. evaluate() matches the stored list
 * against windows_, keyed by output name, and then lets like windows share their strips.
 * Blackening goes straight to the open views, and a one-second timer logs what the visible ones
 * show. start() makes the connections and runs the first evaluation; after close_all() evaluations
 * do nothing.
 */
#include "outputs/output_manager.h"

#include "app/log.h"
#include "outputs/output_store.h"
#include "outputs/output_window.h"
#include "prompt/output_view.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/prompt_state.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <vector>

namespace qv {

namespace {

QString rect_text(const QRect& r) {
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

OutputManager::OutputManager(PromptState* state, PromptWindow* main_prompt, OutputStore* store,
                             QObject* parent)
    : QObject(parent), state_(state), main_prompt_(main_prompt), store_(store) {}

// Defined here, where OutputWindow is a complete type: the unique_ptrs in windows_ need that to
// delete their windows, and the header only declares the class.
OutputManager::~OutputManager() = default;

void OutputManager::start() {
    // Queued: when a screen goes, the screen list and the windows on it are
    // settled only after the signal.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        // A screen plugged in later needs its own connection, as the loop below reaches only the
        // screens present at the start.
        connect(screen, &QScreen::geometryChanged, this, &OutputManager::queue_evaluate);
        queue_evaluate();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &OutputManager::queue_evaluate);
    for (QScreen* screen : QGuiApplication::screens()) {
        connect(screen, &QScreen::geometryChanged, this, &OutputManager::queue_evaluate);
    }
    if (store_) {
        connect(store_, &OutputStore::changed, this, &OutputManager::queue_evaluate);
    }
    connect(state_, &PromptState::external_changed, this, &OutputManager::queue_evaluate);
    // Full screen on the laptop or moved to another screen: the prompt may
    // now hold an output's screen, or have given it back.
    if (main_prompt_) {
        connect(main_prompt_, &PromptWindow::geometry_changed, this,
                &OutputManager::queue_evaluate);
    }
    // Reaches only the windows open now; one opened later takes the black state from evaluate().
    connect(state_, &PromptState::black_screen_changed, this, [this](bool on) {
        for (auto& [name, w] : windows_) {
            w->view()->set_black(on);
        }
    });
    sample_timer_ = new QTimer(this);
    sample_timer_->setInterval(1000);
    connect(sample_timer_, &QTimer::timeout, this, &OutputManager::log_sample);
    sample_timer_->start();
    evaluate();
}

void OutputManager::queue_evaluate() {
    if (evaluate_queued_) {
        return;
    }
    evaluate_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before evaluate() runs, so that a signal raised during the evaluation queues
        // another one instead of being dropped.
        evaluate_queued_ = false;
        evaluate();
    });
}

// Null when the prompt is hidden, or when it is neither on the external screen by its state nor
// full screen; its screen is then free for an output.
QScreen* OutputManager::main_prompt_screen() const {
    PromptWindow* pw = main_prompt_;
    if (!pw || !pw->isVisible() || !(state_->on_external() || pw->isFullScreen())) {
        return nullptr;
    }
    return pw->windowHandle() ? pw->windowHandle()->screen() : pw->screen();
}

void OutputManager::close_all() {
    // Set before the windows go, because an evaluation may still be queued and would otherwise
    // open them again.
    closed_ = true;
    windows_.clear();
}

void OutputManager::evaluate() {
    if (closed_) {
        return;
    }
    // `names` and `geometries` run parallel to `screens`, so the index that screen_index_for()
    // returns fits all three lists.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QStringList names;
    QList<QRect> geometries;
    for (QScreen* s : screens) {
        names << s->name();
        geometries << s->geometry();
    }
    // The main prompt and the views of other owners claim their screens first, then the outputs in
    // stored order. When two outputs resolve to the same screen, the earlier one in the list gets
    // it and the later one is closed or stays unopened.
    QStringList taken;
    if (QScreen* main = main_prompt_screen()) {
        taken << main->name();
    }
    for (const OtherView& other : others_) {
        if (other.window && other.window->isVisible() && other.window->screen()) {
            taken << other.window->screen()->name();
        }
    }
    const QList<OutputConfig> configs = store_ ? store_->outputs() : QList<OutputConfig>();
    QStringList wanted;
    for (const OutputConfig& config : configs) {
        wanted << config.name;
        const int index = screen_index_for(config, names, geometries, taken);
        auto it = windows_.find(config.name);
        if (index < 0 || taken.contains(names.at(index))) {
            if (it != windows_.end()) {
                log(QStringLiteral("[OUTPUT] %1: closed (screen %2 %3)")
                        .arg(config.name, config.screen_name,
                             index < 0 ? QStringLiteral("is gone")
                                       : QStringLiteral("shows the main prompt")));
                windows_.erase(it);
            }
            continue;
        }
        QScreen* screen = screens.at(index);
        taken << screen->name();
        if (it == windows_.end()) {
            it = windows_.emplace(config.name, std::make_unique<OutputWindow>(config, main_prompt_))
                     .first;
            // A new window has missed any earlier black_screen_changed, so it is given the present
            // state.
            it->second->view()->set_black(state_->black_screen());
        } else if (it->second->config() != config) {
            it->second->set_config(config);
            log(QStringLiteral("[OUTPUT] %1: now flip horizontal=%2 vertical=%3, eyeline band=%4, "
                               "play marker=%5")
                    .arg(config.name)
                    .arg(detail::to_log_text(config.flips.horizontal),
                         detail::to_log_text(config.flips.vertical),
                         detail::to_log_text(config.eyeline), detail::to_log_text(config.play_marker)));
        }
        // Worked out before show_on(), which changes the very values compared here; it keeps the
        // log to real moves, although show_on() is called at each evaluation.
        const bool moved = it->second->shown_on() != screen ||
                           it->second->geometry() != screen->geometry() || !it->second->isVisible();
        it->second->show_on(screen);
        if (moved) {
            log(QStringLiteral("[OUTPUT] %1: shown on %2 %3, flip horizontal=%4 vertical=%5")
                    .arg(config.name, screen->name(), rect_text(screen->geometry()))
                    .arg(detail::to_log_text(config.flips.horizontal),
                         detail::to_log_text(config.flips.vertical)));
        }
    }
    // Closes windows whose name has left the store. A renamed output got a new window under its
    // new name in the loop above, and its old window goes here. erase() returns the next iterator,
    // so only a kept entry advances it.
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (!wanted.contains(it->first)) {
            log(QStringLiteral("[OUTPUT] %1: removed").arg(it->first));
            it = windows_.erase(it);
        } else {
            ++it;
        }
    }
    // Comes after the placement, since the grouping depends on the screen each window has just
    // been given.
    share_strips();
    Q_EMIT evaluated();
}

void OutputManager::share_strips() {
    // Outputs of one width and the same flips draw the same strips.
    struct Group {
        int width;
        Flips flips;
        std::shared_ptr<OutputStrips> strips;
    };
    std::vector<Group> groups;
    for (auto& [name, w] : windows_) {
        OutputView* view = w->view();
        // The screen's width is preferred because the view follows its window's resize events and
        // may still have its former width; the view's own width serves only when there is no
        // screen.
        const int width = w->shown_on() ? w->shown_on()->geometry().width() : view->width();
        const Flips flips = view->look().flips;
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.width == width && g.flips == flips;
        });
        if (found == groups.end()) {
            // The first view of a group lends its strips to the rest. Unflipped outputs 1920, 1920
            // and 1280 pixels wide make two groups: the second view takes the first one's strips,
            // and the third starts a group with those it has.
            groups.push_back({width, flips, view->strips()});
        } else if (view->strips() != found->strips) {
            view->share_strips(found->strips);
        }
    }
}

// Takes no ownership: the QPointers turn null when the owner deletes its objects. No evaluation is
// started here, so the view's screen counts as taken only from the next one on.
void OutputManager::add_view(const QString& name, QWidget* window, OutputView* view) {
    others_.append({name, window, view});
}

void OutputManager::log_sample() {
    PromptWindow* pw = main_prompt_;
    QList<QPair<QString, const OutputView*>> shown;
    for (auto& [name, w] : windows_) {
        if (w->isVisible()) {
            shown.append({name, w->view()});
        }
    }
    for (const OtherView& other : others_) {
        if (other.window && other.window->isVisible() && other.view) {
            shown.append({other.name, other.view.data()});
        }
    }
    if (!pw || !pw->current_edit || shown.isEmpty()) {
        return;
    }
    const int scroll = pw->current_edit->verticalScrollBar()->value();
    // A prompt standing still logs nothing. The last value starts at -1, below a scroll position
    // at the top (0), so the first sample is logged even before any scrolling.
    if (scroll == last_sampled_scroll_) {
        return;
    }
    last_sampled_scroll_ = scroll;
    ++samples_;
    log(QStringLiteral("[OUTPUT] sample %1 main: top char %2, reading-line char %3")
            .arg(samples_)
            .arg(pw->get_visible_range().first)
            .arg(pw->reading_position()));
    // These lines repeat the sample number of the main prompt's line, so that the positions of one
    // moment can be compared.
    for (const auto& [name, view] : shown) {
        const auto [first, last] = view->reading_line_span();
        log(QStringLiteral("[OUTPUT] sample %1 %2: top char %3, reading-line char %4, reading "
                           "line chars %5-%6")
                .arg(samples_)
                .arg(name)
                .arg(view->top_position())
                .arg(view->reading_position())
                .arg(first)
                .arg(last));
    }
}

OutputWindow* OutputManager::window(const QString& name) const {
    auto it = windows_.find(name);
    return it == windows_.end() ? nullptr : it->second.get();
}

int OutputManager::open_count() const {
    return int(windows_.size());
}

} // namespace qv
