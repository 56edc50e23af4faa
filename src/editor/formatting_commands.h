#pragma once

#include <QObject>

namespace qv {

class TeleprompterApp;

// The formatting commands of the toolbar and the Edit menu (fonts, sizes,
// bold/italic/underline, alignment, line spacing, remove formatting, case
// transforms) and the toolbar state that follows the cursor.
class FormattingCommands : public QObject {
    Q_OBJECT
public:
    explicit FormattingCommands(TeleprompterApp* app);

    void update_format_toolbar();
    void update_transform_actions();
    // Shows a size in the font-size list without applying it.
    void show_font_size(int points);

private:
    TeleprompterApp* app_;
};

} // namespace qv
