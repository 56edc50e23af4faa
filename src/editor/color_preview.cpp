#include "editor/color_preview.h"

#include "main_window/teleprompter_app.h"

namespace qv {

ColorPreview::ColorPreview(TeleprompterApp* app) : QObject(app), app_(app) {}

void ColorPreview::_set_extraselections_with_live_color_preview(
    QTextEdit* editor, const QList<QTextEdit::ExtraSelection>& selections) {
    if (editor) {
        editor->setExtraSelections(selections);
    }
}

} // namespace qv
