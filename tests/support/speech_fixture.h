#pragma once

#include <QString>
#include <QStringList>

namespace qvtest {

// Speaks `text` with espeak-ng (American English) into a 16 kHz mono 16-bit
// WAV at `path` (espeak-ng writes 22 kHz; sox resamples). False with the
// tools' complaint in `error` when either fails.
bool speak_to_wav(const QString& text, const QString& path, QString* error);

// `seconds` of digital silence as a 16 kHz mono 16-bit WAV at `path`
// (sox): a test source voice follow listens to and never moves with.
bool silence_to_wav(double seconds, const QString& path, QString* error);

// How many of `expected` words come back in `heard`, in order (the longest
// common subsequence): the share of the script the recogniser got right.
int words_in_order(const QStringList& expected, const QStringList& heard);

} // namespace qvtest
