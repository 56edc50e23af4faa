/*
 * Plays a WAV file as if it were being spoken live, in place of a microphone. start() checks the
 * header and leaves the file at its first sample; from then on a timer sends as many bytes as the
 * clock says are due, the level first and then the samples. `sent_` and `data_left_` both count
 * bytes. When the data runs out, the source stops itself and reports the end.
 */
#include "voice/wav_file_source.h"

#include <QtEndian>

namespace qv {

namespace {
constexpr int TICK_MS = 20;
}

WavFileSource::WavFileSource(const QString& path, QObject* parent)
    : AudioSource(parent), path_(path) {
    timer_.setInterval(TICK_MS);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &WavFileSource::tick);
}

// Walks the chunks up to the samples. On success the file stands at the first sample and
// `data_bytes` holds how many bytes to play; on failure `error` is set and closing the file is
// left to the caller.
bool WavFileSource::open_wav(QFile& file, qint64* data_bytes, QString* error) {
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("%1 is not a WAV file").arg(file.fileName());
        return false;
    }
    bool format_ok = false;
    while (!file.atEnd()) {
        const QByteArray header = file.read(8);
        if (header.size() < 8) {
            break;
        }
        // A chunk starts with a four-byte name and a little-endian size that does not count these
        // eight bytes.
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("fmt ")) {
            const QByteArray fmt = file.read(qMin<quint32>(size, 64));
            // Skips what was not read, plus the padding byte that follows a chunk of odd size. For
            // a size of 70, 64 bytes are read and 6 skipped.
            file.skip(qint64(size) - fmt.size() + (size & 1));
            if (fmt.size() < 16) {
                break;
            }
            const quint16 format = qFromLittleEndian<quint16>(fmt.constData());
            const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            format_ok = format == 1 && channels == 1 && rate == quint32(SAMPLE_RATE) && bits == 16;
            if (!format_ok) {
                *error = QStringLiteral("%1 is %2 Hz, %3 channel(s), %4-bit: voice follow needs "
                                        "16000 Hz mono 16-bit PCM (sox in.wav -r 16000 -c 1 -b 16 "
                                        "out.wav)")
                             .arg(file.fileName())
                             .arg(rate)
                             .arg(channels)
                             .arg(bits);
                return false;
            }
        } else if (header.startsWith("data")) {
            // The format has to come before the samples; without it they cannot be checked, and
            // the file is refused.
            if (!format_ok) {
                break;
            }
            // Streams written to a pipe carry a size of 0 or 0xFFFFFFFF.
            const qint64 left = file.size() - file.pos();
            *data_bytes = (size == 0 || size == 0xFFFFFFFFu) ? left : qMin<qint64>(size, left);
            return true;
        } else {
            file.skip(qint64(size) + (size & 1));
        }
    }
    *error = QStringLiteral("%1 has no 16-bit PCM samples").arg(file.fileName());
    return false;
}

// Stops first, so a second start plays from the beginning. The first samples are sent from a timer
// event, so a caller can connect to the signals after this returns, as VoiceFollow does.
bool WavFileSource::start(QString* error) {
    stop();
    file_.setFileName(path_);
    if (!open_wav(file_, &data_left_, error)) {
        file_.close();
        return false;
    }
    sent_ = 0;
    clock_.start();
    timer_.start();
    return true;
}

void WavFileSource::stop() {
    timer_.stop();
    file_.close();
}

QString WavFileSource::description() const {
    return QStringLiteral("file %1").arg(path_);
}

void WavFileSource::tick() {
    // As many samples as the time since the start says have been spoken:
    // a late tick catches up, an early one sends nothing extra.
    const qint64 due = clock_.elapsed() * SAMPLE_RATE / 1000 * 2;
    // At 16000 Hz, 20 ms are 320 samples or 640 bytes. If the next tick comes only at 50 ms, 1600
    // bytes are due and the missing 960 go out together.
    qint64 bytes = qMin(due - sent_, data_left_);
    bytes -= bytes % 2;
    if (bytes > 0) {
        const QByteArray pcm = file_.read(bytes);
        sent_ += pcm.size();
        data_left_ -= pcm.size();
        if (!pcm.isEmpty()) {
            Q_EMIT level(level_of(pcm));
            Q_EMIT audio(pcm);
        }
        // A short read means the file gave out before its stated size; this ends the playback
        // below instead of trying again at each tick.
        if (pcm.size() < bytes) {
            data_left_ = 0;
        }
    }
    if (data_left_ <= 0) {
        // The timer is stopped before the signal goes out, so no later tick can report the end
        // again.
        stop();
        Q_EMIT finished(QStringLiteral("end of %1").arg(path_));
    }
}

} // namespace qv
