#pragma once

#include "text/text_differ.h"

#include <QPointer>

class QTextEdit;

namespace qv {

class AppServices;
class PromptWindow;

// Brings a position of the script editor to the top of the prompt view: the
// position is carried into the prompt's text with the character differ (the
// prompt's text differs from the editor's where the rebuild changed it).
class PromptHitScroller {
public:
    PromptHitScroller(QTextEdit* editor, PromptWindow* prompt, AppServices* services);

    // The prompt position the editor position maps to, clamped to the
    // prompt's text; -1 without a prompt.
    int prompt_position_for(int editor_pos);
    // Scrolls the prompt so the hit's line is its top line; returns the
    // prompt position (-1 when nothing was scrolled).
    int scroll_prompt_to_found(int editor_pos);

private:
    QPointer<QTextEdit> editor_;
    QPointer<PromptWindow> prompt_;
    QPointer<AppServices> services_;
    TextDiffer differ_;
};

} // namespace qv
