/*
 * Shows the manager's bookmarks as a list of rows and turns clicks and edits into calls on the
 * manager, which owns the data. Changes come back through refresh, which rebuilds all rows, or
 * update_selection, which just restyles them. Programmatic changes to the list must not look like
 * user selections, so they run with the widget's signals blocked, and refresh also raises the
 * manager's updating_selection flag. The dialog deletes itself on close, so each way out first
 * makes the manager forget it.
 */
#include "bookmarks/bookmark_dialog.h"

#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "prompt/prompt_sync.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// A font is sized in points or in pixels, and the unused measure reads as -1, so the one in use
// has to be found first. The floor of 1 is there because Qt rejects sizes of zero or less.
QFont smaller(QFont f) {
    if (f.pointSize() > 0) {
        f.setPointSize(std::max(1, f.pointSize() - 2));
    } else if (f.pixelSize() > 0) {
        f.setPixelSize(std::max(1, f.pixelSize() - 2));
    }
    return f;
}

const char* const NUMBER_STYLE =
    "QPushButton { background: transparent; color: black; border-radius: 10px; border: none; }";
const char* const NUMBER_SELECTED_STYLE =
    "QPushButton { background: rgba(255, 0, 0, 200); color: white; border-radius: 10px; "
    "border: none; }";

} // namespace

BookmarkListItem::BookmarkListItem(int index, int number, const QString& name,
                                   BookmarkManager* manager, const QFont& font, QWidget* parent)
    : QWidget(parent), idx(index), manager_(manager), shown_(shown_name(name)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    number_button = new QPushButton(QString::number(number));
    number_button->setObjectName(QStringLiteral("bookmark_number"));
    number_button->setFixedSize(20, 20);
    number_button->setFont(smaller(font));
    number_button->setFocusPolicy(Qt::NoFocus);
    number_button->setCursor(Qt::PointingHandCursor);
    number_button->setStyleSheet(QLatin1String(NUMBER_STYLE));
    name_field = new QLineEdit(shown_);
    name_field->setObjectName(QStringLiteral("bookmark_name"));
    name_field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name_field->setFont(font);
    name_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: black; }"));
    // With the cursor at the start, a name wider than the field shows its beginning rather than
    // its end.
    name_field->setCursorPosition(0);
    name_field->setEnabled(false);
    layout->addWidget(number_button);
    layout->addWidget(name_field, 1);
    connect(number_button, &QPushButton::clicked, this, [this] {
        if (manager_) {
            manager_->select_index(idx);
        }
    });
    connect(name_field, &QLineEdit::editingFinished, this, &BookmarkListItem::on_name_edited);
}

QString BookmarkListItem::shown_name(const QString& name) {
    QString one_line = name;
    // A name taken from a selection may span paragraphs; the row shows one line.
    one_line.replace(QChar(0x2029), QLatin1Char(' '))
        .replace(QChar(0x2028), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Each replacement above swaps one unit for one space, so the cut counts the same units as in
    // the original name.
    return cut_bookmark_name(one_line, SHOWN_NAME_LENGTH);
}

void BookmarkListItem::set_selected(bool on) {
    selected = on;
    number_button->setStyleSheet(QLatin1String(on ? NUMBER_SELECTED_STYLE : NUMBER_STYLE));
    name_field->setEnabled(on);
}

// A press outside the name field selects the bookmark at once. One inside the field's rectangle
// goes to the base class, which ignores it so that it can travel on to the list underneath.
void BookmarkListItem::mousePressEvent(QMouseEvent* event) {
    if (manager_ && !name_field->geometry().contains(event->pos())) {
        manager_->select_index(idx);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BookmarkListItem::on_name_edited() {
    const QString text = name_field->text();
    name_field->setCursorPosition(0);
    // Leaving the field without typing must not cut a long name to what the row shows.
    if (text == shown_) {
        return;
    }
    // Editing can also finish because the focus left for another row. If this row is no longer the
    // manager's current one, the typed text is dropped and the old name comes back.
    if (!manager_ || manager_->current_index != idx) {
        name_field->setText(shown_);
        name_field->setCursorPosition(0);
        return;
    }
    // Updated before the call below because the row may not outlast it. It also makes a second
    // editingFinished with the same text, say Return followed by a loss of focus, stop at the
    // comparison above when the text fits the limit.
    shown_ = cut_bookmark_name(text, SHOWN_NAME_LENGTH);
    // May rebuild the list (and retire this row) before it returns.
    QPointer<BookmarkManager> manager = manager_;
    manager->rename_bookmark(idx, shown_);
}

BookmarkDialog::BookmarkDialog(BookmarkManager* owner, const QFont& font, QWidget* parent)
    : QDialog(parent), manager(owner), font_(font) {
    setObjectName(QStringLiteral("bookmark_dialog"));
    setWindowTitle(QStringLiteral("Bookmarks"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFont(font);
    auto* layout = new QVBoxLayout(this);

    prompt_tracks_checkbox = new QCheckBox(QStringLiteral("Link Edit / Scroll"));
    prompt_tracks_checkbox->setToolTip(QStringLiteral("Link edit and prompt scrolling"));
    // Set before the signal is connected, so showing the present state is not reported to the
    // manager as a change.
    prompt_tracks_checkbox->setChecked(manager && manager->linked());
    connect(prompt_tracks_checkbox, &QCheckBox::toggled, this, [this](bool checked) {
        if (manager) {
            manager->on_prompt_tracks_changed(checked);
        }
    });
    layout->addWidget(prompt_tracks_checkbox);

    auto* row = new QHBoxLayout();
    prev_button = make_button(QStringLiteral("\u2190"), QStringLiteral("Previous bookmark"));
    next_button = make_button(QStringLiteral("\u2192"), QStringLiteral("Next bookmark"));
    add_button = make_button(QStringLiteral("+"),
                             QStringLiteral("Add bookmark (highlighted text becomes name)"));
    remove_button = make_button(QStringLiteral("-"), QStringLiteral("Remove selected bookmark"));
    for (QToolButton* b : {prev_button, next_button, add_button, remove_button}) {
        row->addWidget(b);
    }
    row->addStretch(1);
    layout->addLayout(row);
    connect(prev_button, &QToolButton::clicked, this, [this] {
        if (manager) {
            manager->goto_prev();
        }
    });
    connect(next_button, &QToolButton::clicked, this, [this] {
        if (manager) {
            manager->goto_next();
        }
    });
    connect(add_button, &QToolButton::clicked, this, [this] {
        if (manager) {
            manager->add_bookmark();
        }
    });
    connect(remove_button, &QToolButton::clicked, this, [this] {
        if (manager) {
            manager->delete_bookmark();
        }
    });

    list_widget = new QListWidget();
    list_widget->setObjectName(QStringLiteral("bookmark_list"));
    list_widget->setSelectionMode(QAbstractItemView::SingleSelection);
    // The selected row is marked by its red number and enabled name field, so the list's own
    // highlight is turned off.
    list_widget->setStyleSheet(
        QStringLiteral("QListWidget::item:selected { background: transparent; }"));
    connect(list_widget, &QListWidget::itemSelectionChanged, this,
            &BookmarkDialog::on_selection_changed);
    layout->addWidget(list_widget, 1);
    if (manager) {
        refresh(manager->bookmarks);
    }
}

// Covers destruction without a close, for example when the parent widget is deleted. The manager
// clears this dialog's pointer to it in its own destructor, so forget never reaches a manager that
// is already gone.
BookmarkDialog::~BookmarkDialog() {
    forget();
}

QToolButton* BookmarkDialog::make_button(const QString& text, const QString& tooltip) {
    auto* b = new QToolButton();
    b->setText(text);
    b->setToolTip(tooltip);
    b->setFont(font_);
    b->setMinimumSize(24, 22);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { color: black; background: #f2f2f2; border: 1px "
                                    "solid black; border-radius: 4px; padding: 1px 4px; }"));
    return b;
}

// Rebuilds every row from the list, so row numbers and bookmark indices agree afterwards. The
// earlier value of updating_selection is put back at the end rather than false, so a refresh
// nested in another guarded step does not lift that guard early.
void BookmarkDialog::refresh(const QList<Bookmark>& bookmarks) {
    const int current = manager ? manager->current_index : -1;
    const bool was = manager ? manager->updating_selection : false;
    if (manager) {
        manager->updating_selection = true;
    }
    {
        // Clearing the list and setting the current row change the selection; unblocked, that
        // would call select_index in the middle of the rebuild.
        QSignalBlocker block(list_widget);
        list_widget->clear();
        for (int i = 0; i < bookmarks.size(); ++i) {
            auto* item = new QListWidgetItem(list_widget);
            auto* row = new BookmarkListItem(i, i + 1, bookmarks.at(i).name, manager, font_);
            // The list item does not take its height from the widget placed on it, so the row's
            // size has to be handed over.
            item->setSizeHint(row->sizeHint());
            list_widget->setItemWidget(item, row);
            row->set_selected(i == current);
        }
        if (current >= 0 && current < bookmarks.size()) {
            list_widget->setCurrentRow(current);
        }
    }
    if (manager) {
        manager->updating_selection = was;
    }
}

// Keeps the existing rows, so a name field being edited is not destroyed by a mere change of
// selection. An index outside the list, such as -1, clears the selection.
void BookmarkDialog::update_selection(int current_index) {
    {
        QSignalBlocker block(list_widget);
        if (current_index >= 0 && current_index < list_widget->count()) {
            list_widget->setCurrentRow(current_index);
        } else {
            list_widget->clearSelection();
            list_widget->setCurrentRow(-1);
        }
    }
    // The list's signals are blocked above, so each row has to be told its state here.
    for (int i = 0; i < list_widget->count(); ++i) {
        if (BookmarkListItem* row = row_widget(i)) {
            row->set_selected(i == current_index);
        }
    }
}

void BookmarkDialog::on_selection_changed() {
    if (!manager || manager->updating_selection) {
        return;
    }
    const QList<QListWidgetItem*> selected = list_widget->selectedItems();
    // Losing the selection is not passed on, so the manager keeps its current bookmark.
    if (selected.isEmpty()) {
        return;
    }
    const int row = list_widget->row(selected.first());
    manager->select_index(row);
}

void BookmarkDialog::set_link_checked(bool checked) {
    QSignalBlocker block(prompt_tracks_checkbox);
    prompt_tracks_checkbox->setChecked(checked);
}

BookmarkListItem* BookmarkDialog::row_widget(int row) const {
    return qobject_cast<BookmarkListItem*>(list_widget->itemWidget(list_widget->item(row)));
}

void BookmarkDialog::forget() {
    // The comparison keeps a dialog that has already been replaced from unregistering its
    // successor.
    if (manager && manager->bookmark_dialog == this) {
        manager->forget_dialog();
    }
}

// Escape arrives here through reject(), so the manager lets go of the dialog on that path as well.
void BookmarkDialog::done(int result) {
    forget();
    QDialog::done(result);
}

void BookmarkDialog::closeEvent(QCloseEvent* event) {
    forget();
    QDialog::closeEvent(event);
}

} // namespace qv
