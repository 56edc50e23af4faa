/*
 * Takes a document link, checks it with parse_doc_link() whenever the text changes, and can be
 * accepted in two ways: by Connect or by the picker button. Callers have to tell these apart with
 * picker_requested(), since the picker can be chosen while the field is empty or holds no usable
 * link.
 */
#include "gdoc/doc_link_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

DocLinkDialog::DocLinkDialog(QWidget* parent, const QString& picker_unavailable) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connect to Google Doc"));
    setObjectName(QStringLiteral("doc_link_dialog"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Paste the link of the Google Doc to prompt from:"));
    label->setWordWrap(true);
    edit_ = new QLineEdit();
    edit_->setObjectName(QStringLiteral("doc_link_edit"));
    edit_->setPlaceholderText(QStringLiteral("https://docs.google.com/document/d/..."));
    edit_->setMinimumWidth(420);
    hint_ = new QLabel();
    hint_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    connect_button_ = buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    // The field starts empty and no change has been signalled yet, so the button is disabled by
    // hand.
    connect_button_->setEnabled(false);
    connect_button_->setDefault(true);
    auto* picker = buttons->addButton(QStringLiteral("Choose from Google Drive..."),
                                      QDialogButtonBox::ActionRole);
    picker->setEnabled(picker_unavailable.isEmpty());
    picker->setToolTip(picker_unavailable);
    // A button with the action role does not make the box emit accepted(), so it closes the dialog
    // itself. The flag is set first because accept() signals the result to listeners.
    connect(picker, &QPushButton::clicked, this, [this] {
        picker_requested_ = true;
        accept();
    });
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(hint_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const bool ok = parse_doc_link(text).has_value();
        connect_button_->setEnabled(ok);
        hint_->setText(ok || text.trimmed().isEmpty()
                           ? QString()
                           : QStringLiteral("This is not the link of a Google Doc."));
    });
}

// Parses the field afresh; the result is empty when the text names no document.
std::optional<DocRef> DocLinkDialog::doc() const {
    return parse_doc_link(edit_->text());
}

} // namespace qv
