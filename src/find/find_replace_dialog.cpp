/*
 * Builds a search window over a text editor and carries out what its buttons ask. The searching
 * itself is done in text_search; the state shared between clicks is the editor's own text cursor,
 * since a search starts from it and leaves the hit selected there, and a single replace acts only
 * on such a selection. Messages and log lines go through the context's callbacks, with a message
 * box and the application log as fallbacks. In connected mode the replace controls are left out
 * when the window is built.
 */
#include "find/find_replace_dialog.h"

#include "app/log.h"
#include "find/text_search.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv {

namespace {
QPushButton* add_button(QHBoxLayout* row, const QString& text, const QString& tip,
                        const char* name) {
    auto* button = new QPushButton(text);
    button->setToolTip(tip);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the find field
    // would then click one of them as well as start the search.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}
} // namespace

FindReplaceDialog::FindReplaceDialog(QWidget* parent, QTextEdit* text_edit, bool is_connected,
                                     const FindContext& context)
    : QDialog(parent), text_edit_(text_edit), is_connected_(is_connected), context_(context) {
    setObjectName(QStringLiteral("find_replace_dialog"));
    setWindowTitle(is_connected ? QStringLiteral("Find") : QStringLiteral("Find and Replace"));
    setMinimumWidth(400);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    find_edit_ = new QLineEdit();
    find_edit_->setObjectName(QStringLiteral("find_edit"));
    grid->addWidget(new QLabel(QStringLiteral("Find:")), 0, 0);
    grid->addWidget(find_edit_, 0, 1);
    replace_edit_ = new QLineEdit();
    replace_edit_->setObjectName(QStringLiteral("replace_edit"));
    if (!is_connected) {
        grid->addWidget(new QLabel(QStringLiteral("Replace:")), 1, 0);
        grid->addWidget(replace_edit_, 1, 1);
    } else {
        // Outside the layout the field gets no parent by itself, so the dialog is made its owner
        // and frees it. It has to exist even when hidden, because replace() and replace_all() read
        // it.
        replace_edit_->setParent(this);
        replace_edit_->hide();
    }
    layout->addLayout(grid);
    match_case_ = new QCheckBox(QStringLiteral("Match case"));
    match_case_->setObjectName(QStringLiteral("match_case"));
    layout->addWidget(match_case_);

    auto* buttons = new QHBoxLayout();
    QPushButton* find_next_button =
        add_button(buttons, QStringLiteral("Find Next"), QStringLiteral("Find next occurrence"),
                   "find_next_button");
    connect(find_next_button, &QPushButton::clicked, this, &FindReplaceDialog::find_next);
    if (!is_connected) {
        QPushButton* replace_button =
            add_button(buttons, QStringLiteral("Replace"),
                       QStringLiteral("Replace current occurrence"), "replace_button");
        connect(replace_button, &QPushButton::clicked, this, &FindReplaceDialog::replace);
        QPushButton* replace_all_button =
            add_button(buttons, QStringLiteral("Replace All"),
                       QStringLiteral("Replace all occurrences"), "replace_all_button");
        connect(replace_all_button, &QPushButton::clicked, this, &FindReplaceDialog::replace_all);
    }
    QPushButton* cancel = add_button(buttons, QStringLiteral("Cancel"),
                                     QStringLiteral("Close dialog"), "cancel_button");
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    layout->addLayout(buttons);
    // Enter in the find field searches on.
    connect(find_edit_, &QLineEdit::returnPressed, this, &FindReplaceDialog::find_next);
}

bool FindReplaceDialog::match_case() const {
    return match_case_->isChecked();
}

void FindReplaceDialog::inform(const QString& title, const QString& text) {
    if (context_.inform) {
        context_.inform(title, text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    // open() returns at once and nobody keeps the pointer, so the box has to delete itself when it
    // closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void FindReplaceDialog::log_line(const QString& text) {
    if (context_.log_action) {
        context_.log_action(text);
    } else {
        log(text);
    }
}

void FindReplaceDialog::find_next() {
    const QString text = find_edit_->text();
    // The window is not modal and may outlast the editor; the QPointer is null by then. An empty
    // search text ends here without a message.
    if (text.isEmpty() || !text_edit_) {
        return;
    }
    // A search from a cursor with a selection begins at the selection's end, so repeated calls
    // move from hit to hit instead of finding the same one.
    const QTextCursor hit =
        find_with_wrap(text_edit_->document(), text, text_edit_->textCursor(), match_case());
    if (hit.isNull()) {
        inform(QStringLiteral("Find"), QStringLiteral("No occurrences found."));
    } else {
        text_edit_->setTextCursor(hit);
        text_edit_->ensureCursorVisible();
    }
    // Set after a failed search too: this is the text last searched for, not proof that it occurs.
    last_found_ = text;
    log_line(QStringLiteral("Find Next for '%1'").arg(text));
    // The link is asked about at each hit, apart from the mode fixed at construction. The hit must
    // already be the editor's cursor, as the scroll reads its position from there.
    if (!hit.isNull() && context_.connected_now && context_.connected_now()) {
        scroll_prompt_to_found();
    }
}

void FindReplaceDialog::replace() {
    const QString text = find_edit_->text();
    if (text.isEmpty() || !text_edit_) {
        return;
    }
    QTextCursor cursor = text_edit_->textCursor();
    // Only a selection equal to the search text is replaced; otherwise the call just finds. With
    // "a" sought in "a b a" and the cursor at 0, the first call selects the first "a", and the
    // second replaces it and selects the last.
    if (cursor.hasSelection() && same_text(cursor.selectedText(), text, match_case())) {
        cursor.insertText(replace_edit_->text());
        // The local cursor now stands after the inserted text. Handing it back makes find_next()
        // go on from there, not from inside the replacement.
        text_edit_->setTextCursor(cursor);
        log_line(QStringLiteral("Replaced '%1' with '%2'").arg(text, replace_edit_->text()));
    }
    find_next();
}

void FindReplaceDialog::replace_all() {
    const QString text = find_edit_->text();
    if (text.isEmpty() || !text_edit_) {
        return;
    }
    const QString replacement = replace_edit_->text();
    // Unlike replace(), this ignores the editor's cursor and selection and works through the whole
    // document. A count of zero is reported in the same way.
    const int count = replace_all_in(text_edit_->document(), text, replacement, match_case());
    inform(QStringLiteral("Replace All"), QStringLiteral("Replaced %1 occurrences.").arg(count));
    log_line(
        QStringLiteral("Replaced all '%1' with '%2' (%3 times)").arg(text, replacement).arg(count));
}

// Passes on the end of the hit, because a found cursor has its anchor at the start of the match
// and its position at the end. Without a selection it is simply the caret.
void FindReplaceDialog::scroll_prompt_to_found() {
    if (text_edit_ && context_.scroll_prompt_to) {
        context_.scroll_prompt_to(text_edit_->textCursor().position());
    }
}

} // namespace qv
