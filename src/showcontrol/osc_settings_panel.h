#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace qv {

class OscControl;

// The settings dialog's "Show Control (OSC)" group: the switch, the UDP
// port, whether other devices may send, and what the receiver is doing.
class OscSettingsPanel : public QGroupBox {
    Q_OBJECT
public:
    OscSettingsPanel(OscControl* osc, QWidget* parent = nullptr);

    QCheckBox* enable_box = nullptr;
    QSpinBox* port_box = nullptr;
    QCheckBox* network_box = nullptr;
    QLabel* status_label = nullptr;

private:
    void refresh();
    OscControl* osc_;
};

} // namespace qv
