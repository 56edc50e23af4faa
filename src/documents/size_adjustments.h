#pragma once

class QTextDocument;

namespace qv {

// HTML from word processors wraps sized text in <font size="3">, which Qt
// keeps as a size adjustment. A run holding one shows at the script's base
// size whatever size it states, while the saved HTML writes the stated size
// (or a relative one), so the script came back in other sizes than it was
// shown in. Drops the adjustments, so what is shown is what is saved;
// returns how many runs and empty paragraphs changed.
int drop_size_adjustments(QTextDocument& doc);

} // namespace qv
