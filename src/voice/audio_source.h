#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace qv {

// Where voice follow's audio comes from: 16 kHz mono signed 16-bit samples
// in chunks, with the level of each chunk for the meter.
class AudioSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static constexpr int SAMPLE_RATE = 16000;

    // False with `error` set when the source cannot deliver audio.
    virtual bool start(QString* error) = 0;
    virtual void stop() = 0;
    // What the log and the toolbar call it ("default microphone", a file).
    virtual QString description() const = 0;

    // Root mean square of a chunk, 0 (silence) to 1 (full scale).
    static double level_of(const QByteArray& pcm);

Q_SIGNALS:
    void audio(const QByteArray& pcm);
    void level(double rms);
    // The source ended (a file ran out) or broke (a device went away).
    void finished(const QString& reason);
};

} // namespace qv
