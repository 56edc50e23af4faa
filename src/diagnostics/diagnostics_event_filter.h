#pragma once

#include "diagnostics/input_event_dedup.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace qv {

class ZevavavuzAzevDiagnosticsManager;

// The application-wide observer of input: hands every event to the recorder
// and counts key presses for the session summary. It never consumes events.
class DiagnosticsEventFilter : public QObject {
    Q_OBJECT
public:
    DiagnosticsEventFilter(ZevavavuzAzevDiagnosticsManager* recorder,
                           std::function<void()> on_key_press, QObject* parent = nullptr);

    // Installs the filter on the application and follows its focus changes.
    void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<ZevavavuzAzevDiagnosticsManager> recorder_;
    std::function<void()> on_key_press_;
    InputEventDedup key_dedup_;
};

} // namespace qv
