#pragma once

#include <QByteArray>
#include <QString>

namespace qv::script_size {

// Measured with bench/bench_open_large (median of 5, machine load 6-10 on
// 15 cores), from Open until the editor and the prompt are laid out: 256 KiB
// of plain text 0.36 s, 384 KiB 0.44 s, 500 KiB 0.93 s. Above this much text
// Open asks first: on a slower or busier machine it nears a second.
inline constexpr qint64 ASK_ABOVE_CHARS = 384 * 1024;
// Beyond this the prompt's layout runs away (640 KiB did not finish within
// minutes in the benchmark, 700 KiB held the real window for over a minute),
// so such a file is refused rather than opened.
inline constexpr qint64 REFUSE_ABOVE_CHARS = 512 * 1024;

// About how many characters of text `bytes` hold: every byte for plain
// text; for markup (HTML, script files), the bytes outside tags.
qint64 estimated_text_chars(const QByteArray& bytes, bool markup);

// What Open does with a file of that much text.
enum class Verdict { Open, Ask, Refuse };
Verdict verdict_for(qint64 text_chars);

// "50 MB", "1.5 MB", "700 KB": a file size for a message.
QString size_text(qint64 bytes);

} // namespace qv::script_size
