#pragma once

#include <QString>

namespace qv {

// A compact JSON string literal, quotes included, with every character
// outside printable ASCII written as a \uXXXX escape (the form Python's
// json.dumps gives by default, which stored files and fingerprints rely on).
QString json_ascii_string(const QString& text);

} // namespace qv
