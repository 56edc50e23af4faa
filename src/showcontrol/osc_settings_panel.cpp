/*
 * Shows the OSC switch, the port and the network permission as widgets and hands each change
 * straight to OscControl, which holds the values. Edits go out through its setters; its changed
 * signal comes back through refresh(), which rewrites the widgets and the status line together.
 */
#include "showcontrol/osc_settings_panel.h"

#include "showcontrol/osc_control.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {

OscSettingsPanel::OscSettingsPanel(OscControl* osc, QWidget* parent)
    : QGroupBox(QStringLiteral("Show Control (OSC)"), parent), osc_(osc) {
    setObjectName(QStringLiteral("osc_settings_panel"));
    enable_box = new QCheckBox(QStringLiteral("Take commands from OSC (Companion, QLab, a console)"),
                               this);
    port_box = new QSpinBox(this);
    port_box->setRange(1024, 65535);
    // Without tracking, the spin box reports a typed value when editing ends, not per keystroke:
    // typing 12345 does not first move the port to 1234.
    port_box->setKeyboardTracking(false);
    network_box = new QCheckBox(QStringLiteral("Allow other devices on this network"), this);
    network_box->setToolTip(QStringLiteral("Off: only programs on this computer can send."));
    status_label = new QLabel(this);
    status_label->setWordWrap(true);
    status_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* port_row = new QHBoxLayout();
    port_row->addWidget(new QLabel(QStringLiteral("UDP port:"), this));
    port_row->addWidget(port_box);
    port_row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enable_box);
    layout->addWidget(network_box);
    layout->addLayout(port_row);
    layout->addWidget(status_label);

    connect(enable_box, &QCheckBox::toggled, this, [this](bool on) { osc_->set_enabled(on); });
    connect(network_box, &QCheckBox::toggled, this,
            [this](bool on) { osc_->set_allow_network(on); });
    connect(port_box, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int port) { osc_->set_port(quint16(port)); });
    connect(osc_, &OscControl::changed, this, &OscSettingsPanel::refresh);
    refresh();
}

void OscSettingsPanel::refresh() {
    // The blockers last until the function returns. Without them, setChecked() and setValue()
    // would emit, and the handlers above would call OscControl's setters again in the middle of
    // the refresh.
    const QSignalBlocker b1(enable_box);
    const QSignalBlocker b2(network_box);
    const QSignalBlocker b3(port_box);
    enable_box->setChecked(osc_->enabled());
    network_box->setChecked(osc_->allow_network());
    port_box->setValue(osc_->port());
    status_label->setText(osc_->status_text());
}

} // namespace qv
