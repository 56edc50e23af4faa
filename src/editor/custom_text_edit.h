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

private:
    TeleprompterApp* main_window_ = nullptr;
};

} // namespace qv
