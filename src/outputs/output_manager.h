#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>

class QScreen;
class QTimer;

namespace qv {

class OutputStore;
class OutputView;
class OutputWindow;
class PromptState;
class PromptWindow;

// Keeps one window per stored output on its screen: shown when its screen
// is there, closed when the screen goes (or when the main prompt is full
// screen on it: a screen never shows two outputs), back when it returns.
// Outputs of the same width and flips draw from one set of strips. While
// the prompt scrolls, logs once a second what each output shows.
class OutputManager : public QObject {
    Q_OBJECT
public:
    OutputManager(PromptState* state, PromptWindow* main_prompt, OutputStore* store,
                  QObject* parent = nullptr);
    ~OutputManager() override;

    // Follows the screens and the store from now on and places the outputs.
    void start();
    // Shows, moves or closes the outputs for the screens there are now.
    void evaluate();
    // The program is closing: every output closes and stays closed.
    void close_all();
    // An output of another kind, placed by its owner (the laptop preview):
    // logged with the others, and while it shows, its screen is taken.
    void add_view(const QString& name, QWidget* window, OutputView* view);
    // The open window of an output, or null.
    OutputWindow* window(const QString& name) const;
    int open_count() const;

Q_SIGNALS:
    // After every evaluation (for diagnostics and tests).
    void evaluated();

private:
    void queue_evaluate();
    void share_strips();
    void log_sample();
    QScreen* main_prompt_screen() const;

    PromptState* state_;
    QPointer<PromptWindow> main_prompt_;
    QPointer<OutputStore> store_;
    std::map<QString, std::unique_ptr<OutputWindow>> windows_;
    struct OtherView {
        QString name;
        QPointer<QWidget> window;
        QPointer<OutputView> view;
    };
    QList<OtherView> others_;
    QTimer* sample_timer_ = nullptr;
    bool evaluate_queued_ = false;
    bool closed_ = false;
    int last_sampled_scroll_ = -1;
    int samples_ = 0;
};

} // namespace qv
