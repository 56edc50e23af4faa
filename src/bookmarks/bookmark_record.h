#pragma once

#include "bookmarks/bookmark_button.h"

#include <QPointer>
#include <QString>

namespace qv {

// One bookmark: where it is, the button that shows it (also its identity for
// undo), its name and whether the user chose that name.
struct Bookmark {
    int position = 0;
    QPointer<BookmarkButton> label;
    QString name;
    bool is_custom = false;
};

// A bookmark inside a selection, relative to the selection start (what the
// clipboard carries).
struct BookmarkClipEntry {
    int relative_pos = 0;
    QString name;
    bool is_custom = false;
};

// `text` cut to at most `max_units` UTF-16 units without splitting a
// surrogate pair.
QString cut_bookmark_name(const QString& text, int max_units);

} // namespace qv
