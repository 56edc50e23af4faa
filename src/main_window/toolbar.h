#pragma once

#include <QObject>

class QWidget;

namespace qv {

class TeleprompterApp;

// The toolbar above the editor: its controls, their tooltips, shortcuts and
// log lines, laid out in a flow layout inside the main window's toolbar area.
class Toolbar : public QObject {
    Q_OBJECT
public:
    explicit Toolbar(TeleprompterApp* app);

    // Construction step 6: BUTTON_SIZE and ICON_SIZE from the application font.
    static void compute_metrics(TeleprompterApp* app);

    // Creates every control into the app's toolbar area (construction step 10).
    void build();

private:
    TeleprompterApp* app_;
};

} // namespace qv
