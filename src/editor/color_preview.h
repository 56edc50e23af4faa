#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <optional>

class QColorDialog;
class QTextDocument;

namespace qv {

class AppServices;
class EditorPair;

// One open colour dialog's live changes, so that Cancel can take them back.
struct LiveColorSession {
    QString kind;                           // "foreground" or "background"
    QHash<QTextDocument*, int> undo_counts; // edit blocks, one undo each
    QHash<QTextEdit*, QColor> typing_before;
    QHash<QTextEdit*, QPair<int, int>> selection_ranges;
    QSet<QTextEdit*> suppress_editor_ids;
    QHash<QTextEdit*, int> sel_change_seq;
    QList<QMetaObject::Connection> selection_changed_connections;
    // Undo depth after the session's last change, per document: while nothing
    // else was recorded since, the next change joins the same undo step.
    QHash<QTextDocument*, int> undo_depth_after_change;
    // The colour the session last applied; invalid until it applies one.
    QColor applied;
};

// Property that tells the preview mark apart from other extra selections.
constexpr int LIVE_COLOR_PREVIEW_PROPERTY = 938475;

// Text and highlight colour with a live preview on the chosen range.
class ColorPreview : public QObject {
    Q_OBJECT
public:
    // `dialog_parent` owns the colour dialogs (the operator's window).
    ColorPreview(EditorPair* editors, AppServices* services, QWidget* dialog_parent,
                 QObject* parent = nullptr);

    enum class ColorChoice { Remove, Change, Cancel };

    QColorDialog* text_color_dialog = nullptr;
    QColorDialog* highlight_color_dialog = nullptr;
    std::optional<LiveColorSession> session;

    // The "Color options" question; tests substitute an answer.
    std::function<ColorChoice(const QString& text, const QString& change_label)> ask_color_options;

    void on_text_color();
    void on_highlight_color();

    void ensure_live_color_session(const QString& kind);
    void apply_live_color(const QString& kind, const QColor& color);
    void finish_live_color_session();
    void cancel_live_color_session();
    void capture_selection_for_live_color_preview_now(QTextEdit* editor);
    void on_live_color_selection_changed(QTextEdit* editor);
    void finalize_live_color_selection_capture(QTextEdit* editor, int seq);

    // Sets an editor's extra selections (its current ones when none are
    // given) plus the preview mark of the running session.
    void set_extraselections_with_live_color_preview(
        QTextEdit* editor, const std::optional<QList<QTextEdit::ExtraSelection>>& base_selections);
    static QList<QTextEdit::ExtraSelection>
    strip_live_color_preview_extraselections(const QList<QTextEdit::ExtraSelection>& selections);
    static QTextEdit::ExtraSelection make_live_color_preview_extraselection(QTextEdit* editor,
                                                                            int start, int end);
    static bool selection_has_explicit_foreground(const QTextCursor& cursor);
    static bool selection_has_explicit_background(const QTextCursor& cursor);

private:
    void open_color_dialog(const QString& kind);
    QColorDialog* dialog_for(const QString& kind);
    void merge_color(QTextEdit* editor, int start, int end, const QTextCharFormat& format);
    void collapse_to(QTextEdit* editor, int position);
    void end_session();
    QList<QTextEdit*> editors() const;
    EditorPair* editors_;
    AppServices* services_;
    QWidget* dialog_parent_;
};

} // namespace qv
