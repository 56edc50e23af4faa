/*
 * Builds the settings form, shows the chosen microphone's level and hands the choices to
 * VoiceFollow on OK. restart_preview() decides what feeds the meter: a microphone source of the
 * dialog's own while voice follow is off, voice follow's level signal while it is on. Changing the
 * device restarts the preview but stores nothing; only apply() does, and Cancel closes the dialog
 * without calling it.
 */
#include "voice/voice_settings_dialog.h"

#include "app/log.h"
#include "voice/microphone_source.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace qv {

VoiceSettingsDialog::VoiceSettingsDialog(VoiceFollow* follow, QWidget* parent)
    : QDialog(parent), follow_(follow) {
    setObjectName(QStringLiteral("voice_settings_dialog"));
    setWindowTitle(QStringLiteral("Voice Follow Settings"));
    auto* form = new QFormLayout(this);

    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("voice_device"));
    // The item's data, not its label, is what gets stored; an empty string stands for the default
    // device.
    device_->addItem(QStringLiteral("System default"), QString());
    for (const QString& name : MicrophoneSource::device_names()) {
        device_->addItem(name, name);
    }
    const int current = device_->findData(follow_->settings().device);
    // A stored device that is no longer listed falls back to the first entry, and OK then stores
    // the default.
    device_->setCurrentIndex(current >= 0 ? current : 0);
    meter_ = new QProgressBar(this);
    meter_->setObjectName(QStringLiteral("voice_level"));
    meter_->setRange(0, 100);
    meter_->setTextVisible(false);
    meter_->setMaximumWidth(120);
    auto* device_row = new QHBoxLayout;
    device_row->addWidget(device_, 1);
    device_row->addWidget(meter_);
    form->addRow(QStringLiteral("Microphone:"), device_row);

    folder_ = new QLineEdit(follow_->settings().model_folder, this);
    folder_->setObjectName(QStringLiteral("voice_model_folder"));
    folder_->setPlaceholderText(default_model_folder());
    auto* browse = new QPushButton(QStringLiteral("Choose…"), this);
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(folder_, 1);
    folder_row->addWidget(browse);
    form->addRow(QStringLiteral("Speech model folder:"), folder_row);
    model_state_ = new QLabel(this);
    model_state_->setWordWrap(true);
    form->addRow(QString(), model_state_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);

    // Reports on the folder as it is typed. An empty field is checked as the default folder, the
    // same choice VoiceFollow makes.
    auto check_folder = [this] {
        QString error;
        const QString folder = folder_->text().isEmpty() ? default_model_folder() : folder_->text();
        model_state_->setText(find_model(folder, &error).valid()
                                  ? QStringLiteral("Model found.")
                                  : QStringLiteral("No model here: %1").arg(error));
    };
    check_folder();
    connect(folder_, &QLineEdit::textChanged, this, check_folder);
    connect(browse, &QPushButton::clicked, this, [this] {
        auto* picker =
            new QFileDialog(this, QStringLiteral("Speech model folder"), folder_->text());
        // open() returns at once, so the picker has to delete itself when closed. Its choice goes
        // into the text field, whose change signal runs the folder check.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setFileMode(QFileDialog::Directory);
        connect(picker, &QFileDialog::fileSelected, folder_, &QLineEdit::setText);
        picker->open();
    });
    // Connected only after the list is filled and the stored device selected, so neither of these
    // starts a preview; the call at the end starts it once.
    connect(device_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VoiceSettingsDialog::restart_preview);
    connect(follow_, &VoiceFollow::level, this, &VoiceSettingsDialog::show_level);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    restart_preview();
}

// Defined here because the header only declares MicrophoneSource, and destroying the unique_ptr
// needs the full type.
VoiceSettingsDialog::~VoiceSettingsDialog() = default;

void VoiceSettingsDialog::restart_preview() {
    // The old source is let go before another is opened, and the meter is zeroed so that no level
    // of the former device stays on it.
    preview_.reset();
    meter_->setValue(0);
    // While voice follow listens, its own level drives the meter.
    if (follow_->active()) {
        return;
    }
    preview_ = std::make_unique<MicrophoneSource>(device_->currentData().toString());
    connect(preview_.get(), &AudioSource::level, this, &VoiceSettingsDialog::show_level);
    QString error;
    if (!preview_->start(&error)) {
        // A device that cannot be opened leaves the meter at zero with the reason as its tooltip;
        // the dialog stays usable.
        meter_->setToolTip(error);
        preview_.reset();
    } else {
        meter_->setToolTip(QString());
    }
}

// An rms of 0.1 is -20 dB and shows as 66, 0.001 is -60 dB and shows as 0. Silence is set to -60
// directly, since the logarithm of zero is not finite.
void VoiceSettingsDialog::show_level(double rms) {
    // Speech sits around -30 dBFS; the meter spans -60 to 0.
    const double db = rms > 0 ? 20.0 * std::log10(rms) : -60.0;
    meter_->setValue(int(std::clamp((db + 60.0) / 60.0 * 100.0, 0.0, 100.0)));
}

void VoiceSettingsDialog::apply() {
    // Frees the microphone before set_settings(), which restarts an active voice follow on the
    // chosen device.
    preview_.reset();
    VoiceSettings s;
    s.device = device_->currentData().toString();
    s.model_folder = folder_->text().trimmed();
    log(QStringLiteral("Voice follow: settings device \"%1\", model folder \"%2\"")
            .arg(s.device, s.model_folder));
    follow_->set_settings(s);
}

} // namespace qv
