/*
 * Lays out a group box for editing a list of named items: the names with New and Remove on the
 * left, room for fields above a problem line and a save button on the right. The constructor only
 * builds widgets; finish() connects them and loads the list. editing_ holds the name being edited
 * and is empty for a new item.
 */
#include "ui/named_list_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qv {

NamedListEditor::NamedListEditor(const QString& title, const QString& prefix,
                                 const QString& save_text, QWidget* parent)
    : QGroupBox(title, parent) {
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    list = new QListWidget(this);
    // A prefix of "item" gives the object names items_list, item_problem and item_save.
    list->setObjectName(prefix + QStringLiteral("s_list"));
    list->setMaximumWidth(180);
    add_button = new QPushButton(QStringLiteral("New"), this);
    remove_button = new QPushButton(QStringLiteral("Remove"), this);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(add_button);
    buttons->addWidget(remove_button);
    left->addWidget(list, 1);
    left->addLayout(buttons);
    outer->addLayout(left);

    auto* right = new QVBoxLayout();
    fields_ = new QVBoxLayout();
    right->addLayout(fields_);
    problem_label = new QLabel(this);
    problem_label->setObjectName(prefix + QStringLiteral("_problem"));
    problem_label->setWordWrap(true);
    save_button = new QPushButton(save_text, this);
    save_button->setObjectName(prefix + QStringLiteral("_save"));
    right->addWidget(problem_label);
    right->addWidget(save_button, 0, Qt::AlignRight);
    outer->addLayout(right, 1);
}

// Call once, when the data behind names() and show_item() is ready, because both are used here; a
// second call would connect everything twice.
void NamedListEditor::finish() {
    connect(list, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        // Skips the empty text sent when no row is current.
        if (names().contains(name)) {
            editing_ = name;
            show_item(name);
        }
    });
    connect(add_button, &QPushButton::clicked, this, [this] {
        editing_.clear();
        list->clearSelection();
        show_item(QString());
    });
    connect(remove_button, &QPushButton::clicked, this, [this] {
        if (editing_.isEmpty()) {
            return;
        }
        const QString removed = editing_;
        editing_.clear();
        remove_item(removed);
        refill(QString());
        show_item(QString());
    });
    connect(save_button, &QPushButton::clicked, this, [this] { save_item(); });
    refill(QString());
    show_item(QString());
}

void NamedListEditor::refill(const QString& select) {
    // Without the block, refilling would fire currentTextChanged and could overwrite editing_;
    // callers show the item themselves.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(names());
    const QList<QListWidgetItem*> found = list->findItems(select, Qt::MatchExactly);
    if (!select.isEmpty() && !found.isEmpty()) {
        list->setCurrentItem(found.first());
    }
}

} // namespace qv
