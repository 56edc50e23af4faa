#pragma once

#include "voice/voice_follow.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QLabel;

namespace qv {

class MicrophoneSource;

// Voice follow's settings: the input device with a level meter beside it,
// and the folder of the speech model (another language's PocketSphinx model).
class VoiceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    VoiceSettingsDialog(VoiceFollow* follow, QWidget* parent = nullptr);
    ~VoiceSettingsDialog() override;

private:
    void restart_preview();
    void show_level(double rms);
    void apply();

    VoiceFollow* follow_;
    QComboBox* device_ = nullptr;
    QProgressBar* meter_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLabel* model_state_ = nullptr;
    std::unique_ptr<MicrophoneSource> preview_;
};

} // namespace qv
