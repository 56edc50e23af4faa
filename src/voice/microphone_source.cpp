/*
 * Records from an input device through QAudioInput and passes the sound on in chunks of whole
 * samples, each announced by its level. start picks the device, checks the format and opens it;
 * from then on the stream's readyRead signal drives read_available until stop. Both members for
 * the recording are cleared together in stop, which the destructor and every new start call first.
 */
#include "voice/microphone_source.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>

namespace qv {

MicrophoneSource::MicrophoneSource(const QString& device_name, QObject* parent)
    : AudioSource(parent), device_name_(device_name) {}

MicrophoneSource::~MicrophoneSource() {
    stop();
}

QStringList MicrophoneSource::device_names() {
    QStringList names;
    for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
        // A device name can be listed more than once; start takes the first match by name, so one
        // entry is enough.
        if (!names.contains(info.deviceName())) {
            names << info.deviceName();
        }
    }
    return names;
}

bool MicrophoneSource::start(QString* error) {
    stop();
    QAudioDeviceInfo info = QAudioDeviceInfo::defaultInputDevice();
    if (!device_name_.isEmpty()) {
        bool found = false;
        for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
            if (d.deviceName() == device_name_) {
                info = d;
                found = true;
                break;
            }
        }
        if (!found) {
            *error = QStringLiteral("the microphone \"%1\" is not connected").arg(device_name_);
            return false;
        }
    }
    if (info.isNull()) {
        *error = QStringLiteral("no microphone is connected");
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(SAMPLE_RATE);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    // Checked before opening, since nothing here converts from another rate or channel count.
    if (!info.isFormatSupported(format)) {
        *error = QStringLiteral("the microphone \"%1\" cannot record 16 kHz mono")
                     .arg(info.deviceName());
        return false;
    }
    chosen_ = info.deviceName();
    input_ = std::make_unique<QAudioInput>(info, format);
    // 50 ms of buffer: each chunk read is a partial hypothesis, so the
    // prompt reacts within about that much of a word (100 ms: median 80 ms
    // and 90th percentile 520 ms from the end of a word; 50 ms: 60 and 470).
    input_->setBufferSize(SAMPLE_RATE * 2 / 20);
    // Started without a target, the input returns a stream that it owns itself, so device_ is only
    // a guarded pointer and is not deleted here.
    device_ = input_->start();
    if (!device_ || input_->error() != QAudio::NoError) {
        *error = QStringLiteral("the microphone \"%1\" could not be opened").arg(chosen_);
        input_.reset();
        return false;
    }
    connect(device_, &QIODevice::readyRead, this, &MicrophoneSource::read_available);
    connect(input_.get(), &QAudioInput::stateChanged, this, [this](QAudio::State state) {
        // An ordinary stop reaches this state too, but without an error; only a recording that
        // broke off is reported.
        if (state == QAudio::StoppedState && input_ && input_->error() != QAudio::NoError) {
            Q_EMIT finished(QStringLiteral("the microphone \"%1\" stopped").arg(chosen_));
        }
    });
    return true;
}

void MicrophoneSource::stop() {
    if (input_) {
        input_->stop();
        input_.reset();
    }
    device_.clear();
}

QString MicrophoneSource::description() const {
    // start fills chosen_ once it has settled on a device and stop keeps it, so the real name
    // replaces the setting from then on.
    return chosen_.isEmpty()
               ? (device_name_.isEmpty() ? QStringLiteral("default microphone") : device_name_)
               : chosen_;
}

void MicrophoneSource::read_available() {
    if (!device_) {
        return;
    }
    QByteArray pcm = device_->readAll();
    pcm.chop(pcm.size() % 2);
    if (pcm.isEmpty()) {
        return;
    }
    Q_EMIT level(level_of(pcm));
    Q_EMIT audio(pcm);
}

} // namespace qv
