#pragma once

#include <QList>
#include <QObject>
#include <QTextEdit>

namespace qv {

class TeleprompterApp;

// Text and highlight colour with a live preview on the chosen range.
class ColorPreview : public QObject {
    Q_OBJECT
public:
    explicit ColorPreview(TeleprompterApp* app);

    // Sets an editor's extra selections, keeping the thin underline that
    // marks the range of an open colour dialog.
    void _set_extraselections_with_live_color_preview(QTextEdit* editor,
                                                      const QList<QTextEdit::ExtraSelection>& selections);

private:
    TeleprompterApp* app_;
};

} // namespace qv
