#pragma once

#include "voice/audio_source.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QAudioInput;
class QIODevice;

namespace qv {

// The microphone through Qt Multimedia (PulseAudio on Linux), 16 kHz mono
// 16-bit. An empty device name is the system's default source.
class MicrophoneSource : public AudioSource {
    Q_OBJECT
public:
    explicit MicrophoneSource(const QString& device_name = QString(), QObject* parent = nullptr);
    ~MicrophoneSource() override;

    bool start(QString* error) override;
    void stop() override;
    QString description() const override;

    // The input devices Qt Multimedia lists, for the settings dialog.
    static QStringList device_names();

private:
    void read_available();

    QString device_name_;
    QString chosen_;
    std::unique_ptr<QAudioInput> input_;
    QPointer<QIODevice> device_;
};

} // namespace qv
