#pragma once

#include <QTextEdit>

namespace qv {

class TeleprompterApp;

// The script editor the operator types into; the prompt is built from its HTML.
class CustomTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit CustomTextEdit(QWidget* parent = nullptr);

    void set_main_window(TeleprompterApp* app) { main_window_ = app; }
    TeleprompterApp* main_window() const { return main_window_; }

    // At least the size the editor has now, so fitting the main window to its
    // size hint (after the toolbar wraps or a row hides) never squeezes the
    // editor to Qt's small default.
    QSize sizeHint() const override;

private:
    TeleprompterApp* main_window_ = nullptr;
};

} // namespace qv
