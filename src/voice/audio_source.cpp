/*
 * Computes a chunk's level for the meter: samples of 16384 throughout give 0.5, and a chunk of
 * less than two bytes counts as silence.
 */
#include "voice/audio_source.h"

#include <cmath>

namespace qv {

double AudioSource::level_of(const QByteArray& pcm) {
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const int count = pcm.size() / 2;
    if (count == 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / count) / 32768.0;
}

} // namespace qv
