#pragma once

#include "bookmarks/bookmark_record.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace qv {

class BookmarkManager;

// One row of the bookmark list: the round number and the (shortened) name,
// which can be edited while the row is selected.
class BookmarkListItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int SHOWN_NAME_LENGTH = 25;

    BookmarkListItem(int idx, int number, const QString& name, BookmarkManager* manager,
                     const QFont& font, QWidget* parent = nullptr);

    int idx = 0;
    QPushButton* number_button = nullptr;
    QLineEdit* name_field = nullptr;
    bool selected = false;

    void set_selected(bool on);
    // The text the name field shows for a name.
    static QString shown_name(const QString& name);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void on_name_edited();
    QPointer<BookmarkManager> manager_;
    QString shown_;
};

// The small window that lists the bookmarks by number and name, jumps to,
// renames, adds and removes them, steps through them, and links or unlinks
// the editor and prompt scrolling.
class BookmarkDialog : public QDialog {
    Q_OBJECT
public:
    BookmarkDialog(BookmarkManager* manager, const QFont& font, QWidget* parent);
    ~BookmarkDialog() override;

    BookmarkManager* manager = nullptr;
    QCheckBox* prompt_tracks_checkbox = nullptr;
    QToolButton* prev_button = nullptr;
    QToolButton* next_button = nullptr;
    QToolButton* add_button = nullptr;
    QToolButton* remove_button = nullptr;
    QListWidget* list_widget = nullptr;

    void refresh(const QList<Bookmark>& bookmarks);
    void update_selection(int current_index);
    void on_selection_changed();
    // Sets the link box without reporting back to the link button.
    void set_link_checked(bool checked);
    BookmarkListItem* row_widget(int row) const;

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QToolButton* make_button(const QString& text, const QString& tooltip);
    void forget();
    QFont font_;
};

} // namespace qv
