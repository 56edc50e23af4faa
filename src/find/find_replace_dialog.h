#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qv {

// What the dialog uses beyond its editor; each part may stay empty.
struct FindContext {
    // Whether a Google Doc is linked right now (hits then scroll the prompt).
    std::function<bool()> connected_now;
    // Brings an editor position to the top of the prompt.
    std::function<void(int)> scroll_prompt_to;
    // The information box; by default a message box opened without
    // blocking. Tests substitute it.
    std::function<void(const QString& title, const QString& text)> inform;
    // The operator's action log.
    std::function<void(const QString&)> log_action;
};

// The small non-modal Find and Replace dialog of the script editor. While a
// Google Doc is linked the script can't be edited: the dialog is "Find"
// only, and each hit scrolls the prompt to it.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(QWidget* parent, QTextEdit* text_edit, bool is_connected,
                      const FindContext& context = {});

    void find_next();
    void replace();
    void replace_all();
    void scroll_prompt_to_found();

    QTextEdit* text_edit() const { return text_edit_; }
    bool is_connected() const { return is_connected_; }
    const std::optional<QString>& last_found() const { return last_found_; }

    QLineEdit* find_field() const { return find_edit_; }
    QLineEdit* replace_field() const { return replace_edit_; }
    QCheckBox* match_case_box() const { return match_case_; }

private:
    bool match_case() const;
    void inform(const QString& title, const QString& text);
    void log_line(const QString& text);

    QPointer<QTextEdit> text_edit_;
    bool is_connected_ = false;
    std::optional<QString> last_found_;
    FindContext context_;
    QLineEdit* find_edit_ = nullptr;
    QLineEdit* replace_edit_ = nullptr;
    QCheckBox* match_case_ = nullptr;
};

} // namespace qv
