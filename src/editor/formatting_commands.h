#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTextCursor>

#include <optional>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QTextCharFormat;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace qv {

class AppServices;
class EditorPair;

// What the format controls show for the cursor of the script editor.
struct FormatState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// The toolbar lists the formatting commands read and keep up to date (any
// may be absent).
struct FormatControls {
    QComboBox* font_combo = nullptr;
    QComboBox* font_size_combo = nullptr;
    QComboBox* display_font_combo = nullptr;
    QDoubleSpinBox* custom_line_spacing_spin = nullptr;
};

// Line-spacing choices of the toolbar: text and proportional line height in
// percent (0 for the custom value of the spin box).
struct LineSpacingOption {
    QString text;
    int percent;
};
const QList<LineSpacingOption>& line_spacing_options();

// Font sizes offered by the size list, in points.
const QList<double>& font_size_choices();
// "10.5 pt", "24 pt": the size in its shortest form.
QString font_size_label(double size);

// The point size a fragment shows: its own, else its font's, else the
// document's default, rounded to two decimals.
double resolve_font_point_size(const QTextCharFormat& format, const QTextDocument* document);
// Distinct sizes of the fragments overlapping the selection; stops at the second.
QList<double> font_sizes_in_selection(const QTextCursor& cursor);

// Value buckets for the analytics events.
QString bucket_font_size(const QVariant& size);
QString bucket_line_spacing(const QVariant& value);
QString bucket_scroll_speed_default(const QVariant& value);

// Replaces the family of every fragment overlapping [start, end) and keeps
// its size and other formatting, in one edit block. Returns whether anything changed.
bool apply_font_family_preserve_sizes(QTextEdit* editor, const QString& family, int start, int end);

// The formatting commands of the toolbar and the Edit menu (fonts, sizes,
// bold/italic/underline, alignment, line spacing, remove formatting, case
// transforms) and the toolbar state that follows the cursor.
class FormattingCommands : public QObject {
    Q_OBJECT
public:
    // `window` is the window whose screen the action icons are drawn for.
    FormattingCommands(EditorPair* editors, AppServices* services, QWidget* window,
                       QObject* parent = nullptr);

    // The toolbar's lists, once the toolbar exists.
    void set_controls(const FormatControls& controls) { controls_ = controls; }

    // The chosen prompt display font; absent until one is chosen.
    std::optional<QString> display_font;

    // The Edit menu's Transform actions; enabled only with a selection.
    QAction* uppercase_action = nullptr;
    QAction* lowercase_action = nullptr;
    QAction* title_case_action = nullptr;
    QAction* sentence_case_action = nullptr;
    QAction* tabs_to_spaces_action = nullptr;

    void on_display_font_changed(int index);
    void apply_display_font_to_editors();
    void on_font_changed(int index);
    void on_font_size_combo_changed(int index);
    void on_size_changed(double size);
    void set_font_size_value(double size, bool apply_to_document = true);
    void on_bold(bool checked);
    void on_italic(bool checked);
    void on_underline(bool checked);
    void on_alignment(Qt::Alignment alignment);
    void on_line_spacing_changed(int index);
    void on_custom_line_spacing_changed(double value);
    void on_remove_formatting();
    void on_uppercase();
    void on_lowercase();
    void on_title_case();
    void on_sentence_case();
    void on_tabs_to_spaces();

    void update_format_toolbar();
    void update_transform_actions();
    // Shows a size in the font-size list without applying it.
    void show_font_size(int points);
    void set_font_size_combo_display(std::optional<double> size);

Q_SIGNALS:
    // The cursor's format changed what the toolbar should show.
    void format_state_changed(const qv::FormatState& state);
    // The script changed in a way the prompt shows (display font).
    void prompt_rebuild_requested();

private:
    // Merges a character format into the active editor's selection, a
    // selection cached within the last second, or the typing format. Returns
    // the editor it changed.
    QTextEdit* merge_char_format(const QTextCharFormat& format);
    bool apply_family(QTextEdit* editor, const QString& family);
    void after_change(QTextEdit* editor);
    void apply_line_height(double percent);
    void send_setting_changed(const QString& name, const QString& key, const QString& value);
    void run_transform(int kind, const QString& log_text);
    bool updating_toolbar_ = false;
    EditorPair* editors_;
    AppServices* services_;
    FormatControls controls_;
};

} // namespace qv
