#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class RemoteControl;

// The remote-control group of the settings dialog. Its choices act at once
// (like the global hotkeys switch): the switch, the port, "allow other
// devices on this network", and a new pairing code. Shows the code, the
// page's address and, for other devices, the address as a QR code.
class RemoteSettingsPanel : public QGroupBox {
    Q_OBJECT
public:
    RemoteSettingsPanel(RemoteControl* remote, QWidget* parent = nullptr);

    QCheckBox* enable_box = nullptr;
    QSpinBox* port_box = nullptr;
    QCheckBox* network_box = nullptr;
    QCheckBox* standby_box = nullptr;
    QLabel* token_label = nullptr;
    QLabel* code_label = nullptr;
    QPushButton* renew_button = nullptr;
    QLabel* status_label = nullptr;
    QLabel* qr_label = nullptr;

    void refresh();

private:
    RemoteControl* remote_;
    QString qr_text_;
};

} // namespace qv
