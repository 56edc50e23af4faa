#pragma once

#include "voice/audio_source.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace qv {

// A WAV file played into voice follow at the pace of speech, as if a
// microphone heard it (QUORVELITH_VOICE_INPUT). Only 16 kHz mono 16-bit PCM
// is taken: that is what the recogniser decodes, and converting is sox's job.
class WavFileSource : public AudioSource {
    Q_OBJECT
public:
    explicit WavFileSource(const QString& path, QObject* parent = nullptr);

    bool start(QString* error) override;
    void stop() override;
    QString description() const override;

    // Reads the header; on success the file is positioned at the samples and
    // `data_bytes` is their size.
    static bool open_wav(QFile& file, qint64* data_bytes, QString* error);

private:
    void tick();

    QString path_;
    QFile file_;
    qint64 data_left_ = 0;
    qint64 sent_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

} // namespace qv
