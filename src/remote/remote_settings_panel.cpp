/*
 * Builds the settings box for the remote control and keeps it in step with the RemoteControl
 * object, which holds the real values. An edit goes from a widget's signal to a setter of that
 * object, after which refresh() reads everything back; changes made elsewhere arrive through its
 * changed signal and take the same path. The input widgets are silenced during refresh(), so
 * showing a value never sets it again.
 */
#include "remote/remote_settings_panel.h"

#include "remote/qr_image.h"
#include "remote/remote_control.h"
#include "remote/remote_pairing.h"
#include "remote/remote_server.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {

// The remote object is not owned and must not be null, as refresh() reads from it before the
// constructor ends. The signals are connected only after all widgets exist, because each handler
// ends in a refresh() that touches them all.
RemoteSettingsPanel::RemoteSettingsPanel(RemoteControl* remote, QWidget* parent)
    : QGroupBox(QStringLiteral("Remote Control"), parent), remote_(remote) {
    setObjectName(QStringLiteral("remote_settings_panel"));
    enable_box =
        new QCheckBox(QStringLiteral("Control the prompt from a phone or another computer"), this);
    port_box = new QSpinBox(this);
    // The upper end fits the quint16 cast in the port handler. Ports below 1024 need special
    // rights on many systems.
    port_box->setRange(1024, 65535);
    // Reports the port only when the entry is finished. Otherwise typing 18765 would pass through
    // 1876 and set that port on the way.
    port_box->setKeyboardTracking(false);
    network_box = new QCheckBox(QStringLiteral("Allow other devices on this network"), this);
    network_box->setToolTip(
        QStringLiteral("Off: only this computer can connect. On: any device on the same "
                       "network that knows the pairing code."));
    standby_box =
        new QCheckBox(QStringLiteral("Allow a standby computer to follow this one"), this);
    standby_box->setToolTip(
        QStringLiteral("A second computer with the pairing code keeps a copy of the script at "
                       "the same place and can take over if this one fails. It cannot control "
                       "this computer."));
    code_label = new QLabel(this);
    code_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = code_label->font();
    // Relative to the normal font, so it follows the user's settings: 10 points become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    code_label->setFont(big);
    token_label = new QLabel(this);
    token_label->setObjectName(QStringLiteral("api_token_label"));
    token_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    token_label->setToolTip(
        QStringLiteral("For show-control buttons and scripts: send it as \"Authorization: Bearer "
                       "TOKEN\" to /api/v1/command. New Code renews it."));
    renew_button = new QPushButton(QStringLiteral("New Code"), this);
    // In a dialog, Enter may press an auto-default button; here that would drop every paired
    // device by accident.
    renew_button->setAutoDefault(false);
    renew_button->setToolTip(QStringLiteral("A new pairing code; every paired device is dropped"));
    status_label = new QLabel(this);
    status_label->setWordWrap(true);
    status_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    qr_label = new QLabel(this);
    qr_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(QStringLiteral("Port:"), this), 0, 0);
    grid->addWidget(port_box, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Pairing code:"), this), 1, 0);
    auto* code_row = new QHBoxLayout();
    code_row->addWidget(code_label);
    code_row->addWidget(renew_button);
    code_row->addStretch(1);
    grid->addLayout(code_row, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("API token:"), this), 2, 0);
    grid->addWidget(token_label, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enable_box);
    layout->addWidget(network_box);
    layout->addWidget(standby_box);
    layout->addLayout(grid);
    layout->addWidget(status_label);
    layout->addWidget(qr_label);

    connect(enable_box, &QCheckBox::toggled, this, [this](bool on) {
        // The refresh after the setter shows what the remote object really holds, so the box falls
        // back if the value was not taken over. The other inputs work the same way.
        remote_->set_enabled(on);
        refresh();
    });
    connect(network_box, &QCheckBox::toggled, this, [this](bool on) {
        remote_->set_allow_network(on);
        refresh();
    });
    connect(standby_box, &QCheckBox::toggled, this, [this](bool on) {
        remote_->set_standby_allowed(on);
        refresh();
    });
    connect(port_box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int port) {
        remote_->set_port(quint16(port));
        refresh();
    });
    connect(renew_button, &QPushButton::clicked, this, [this] { remote_->renew_code(); });
    connect(remote_, &RemoteControl::changed, this, &RemoteSettingsPanel::refresh);
    refresh();
}

// Safe to call at any time and as often as needed, since it only copies values from the remote
// object into the widgets.
void RemoteSettingsPanel::refresh() {
    // The blockers last until the end of the function. Without them setChecked() and setValue()
    // would call the setters, which lead back here.
    const QSignalBlocker b1(enable_box);
    const QSignalBlocker b2(network_box);
    const QSignalBlocker b3(port_box);
    const QSignalBlocker b4(standby_box);
    standby_box->setChecked(remote_->standby_allowed());
    enable_box->setChecked(remote_->enabled());
    network_box->setChecked(remote_->allow_network());
    port_box->setValue(remote_->port());
    const QString code = remote_->pairing()->code();
    // Grouped for reading aloud, in the label only: a code "123456" appears as "123 456".
    code_label->setText(code.left(3) + QLatin1Char(' ') + code.mid(3));
    token_label->setText(remote_->pairing()->api_token());
    status_label->setText(remote_->status_text());
    // A phone can use the code only if other devices may connect and the server really listens;
    // the address would otherwise be a loopback one or carry port 0.
    const bool show_qr =
        remote_->enabled() && remote_->allow_network() && remote_->server()->is_listening();
    const QString url = show_qr ? remote_->server()->page_url() : QString();
    // The image is drawn again only when the address changes, as refresh() runs after every small
    // edit. An empty address clears the old picture, and the address is asked for anew each time,
    // so a changed network shows up at the next refresh.
    if (url != qr_text_) {
        qr_text_ = url;
        const QImage image = url.isEmpty() ? QImage() : qr_code_image(url, 4);
        // If no image could be made, the label is left blank and does not keep the code of the
        // previous address.
        qr_label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
        qr_label->setToolTip(url);
    }
    qr_label->setVisible(show_qr);
}

} // namespace qv
