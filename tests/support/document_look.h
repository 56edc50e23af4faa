#pragma once

#include <QStringList>

class QTextDocument;

namespace qvtest {

// A document as the reader sees it: per paragraph its format (and, for an
// empty one, the format that sets its height), then its text in runs of one
// look. Which properties are stated and where fragments split do not
// matter; the font each run resolves to, its colours, decorations and
// link do.
QStringList document_look(const QTextDocument& doc);

} // namespace qvtest
