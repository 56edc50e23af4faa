/*
 * Turns paragraphs, handed over one at a time in document order, into HTML appended to one string.
 * HtmlWriter::paragraph decides whether a paragraph is a list item, then opens and closes nested
 * lists so that the item lands at its level. Two pieces of state carry over between calls: the
 * stack of open lists, whose innermost item stays open, and the paragraphs held back until it is
 * clear whether their numbered list goes on. After the last paragraph finish must run, or held
 * text and closing tags are missing.
 */
#include "documents/document_roundtrip/docx_html_writer.h"

#include "documents/document_roundtrip/docx_notes.h"

#include <QStringList>

namespace qv::document_roundtrip::docx {

namespace {

// With attribute set, double quotes are escaped too, since the callers put the result between
// double quotes.
void append_escaped(QString& out, const QString& text, bool attribute) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        default:
            out += c;
        }
    }
}

// Blanks an HTML reader would collapse: tabs, runs of spaces, and spaces at
// the start or end of a line.
bool needs_kept_blanks(const QString& text, bool first, bool last) {
    // A single space at the edge of a run counts just when that run is the first or last one with
    // text.
    return text.contains(QLatin1Char('\t')) || text.contains(QLatin1String("  ")) ||
           text.contains(QLatin1String("\n ")) || text.contains(QLatin1String(" \n")) ||
           (first && text.startsWith(QLatin1Char(' '))) ||
           (last && text.endsWith(QLatin1Char(' ')));
}

void append_content(QString& html, const ParagraphOut& para) {
    // Empty runs, such as those remove_marker clears, must not pass for the paragraph's edge, or a
    // blank at the real edge would go unnoticed.
    int first = -1;
    int last = -1;
    for (int i = 0; i < int(para.runs.size()); ++i) {
        if (!para.runs[size_t(i)].text.isEmpty()) {
            last = i;
            if (first < 0) {
                first = i;
            }
        }
    }
    bool any = false;
    for (int i = 0; i < int(para.runs.size()); ++i) {
        const RunOut& run = para.runs[size_t(i)];
        if (run.text.isEmpty()) {
            continue;
        }
        any = true;
        html += QLatin1String("<span style=\"");
        append_escaped(html, run.style, true);
        if (needs_kept_blanks(run.text, i == first, i == last)) {
            html += QLatin1String("; white-space: pre-wrap");
        }
        html += QLatin1String("\">");
        // Text that ends in a line feed splits into an empty last piece, so its break is still
        // written.
        const QStringList pieces = run.text.split(QLatin1Char('\n'));
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                html += QLatin1String("<br>");
            }
            append_escaped(html, pieces[i], false);
        }
        html += QLatin1String("</span>");
    }
    if (!any) {
        html += QLatin1String("<br>");
    }
}

// A list's number n as its type shows it: 3, c, iii, C, III.
QString counter_text(int n, const QString& type) {
    // n must be 1 or more. Letters repeat after z: 27 gives index 26 % 26 = 0 and length 26 / 26 +
    // 1 = 2, so aa, and 28 gives bb.
    if (type == QLatin1String("a") || type == QLatin1String("A")) {
        const QChar letter(QLatin1Char(char('a' + (n - 1) % 26)));
        const QString text(std::max(1, (n - 1) / 26 + 1), letter);
        return type == QLatin1String("A") ? text.toUpper() : text;
    }
    if (type == QLatin1String("i") || type == QLatin1String("I")) {
        const QString text = DocxNotes::roman(n);
        return type == QLatin1String("I") ? text.toUpper() : text;
    }
    return QString::number(n);
}

// Number text goes inside a style attribute: keep what cannot end the
// quoted value or the declaration.
QString safe_number_text(const QString& text) {
    // Characters are dropped, not escaped, since number_style's result is put into the attribute
    // without append_escaped.
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && !QStringLiteral("'\"\\;<>{}").contains(c)) {
            out += c;
        }
    }
    return out;
}

} // namespace

// Drops count characters from the front of the runs: whole runs while the
// count lasts, then the start of the next one.
void remove_marker(std::vector<RunOut>& runs, int count) {
    // Runs are emptied, not erased, and append_content skips them. With count 3 and the runs "1."
    // and " Text", the first is cleared, leaving 1 to take the space off the second.
    size_t i = 0;
    while (count > 0 && i < runs.size()) {
        const int len = runs[i].text.size();
        if (len <= count) {
            count -= len;
            runs[i].text.clear();
        } else {
            runs[i].text.remove(0, count);
            count = 0;
        }
        ++i;
    }
}

// para.level must not be negative: depth is level + 1, and the code below reads lists_.back() at
// that depth.
void HtmlWriter::paragraph(ParagraphOut para) {
    // Typed "1." paragraphs right after a real list are the writer's own
    // text, not more items of that list.
    if (para.source == ListSource::Typed && (after_real_list_ || keeping_typed_)) {
        // The marker stays in the text here. after_real_list_ is reset below by the first such
        // paragraph, so keeping_typed_ carries the decision on to the typed ones that directly
        // follow.
        para.list = ListType::None;
        keeping_typed_ = true;
    } else {
        keeping_typed_ = false;
        if (para.source == ListSource::Typed) {
            remove_marker(para.runs, para.marker_length);
        }
    }
    after_real_list_ = para.source == ListSource::Numbering;

    if (para.list == ListType::None) {
        // Between two items of one numbered list, a paragraph waits: if
        // the list goes on, it sits in the item before it, unindented,
        // so the numbers count on as Word counts them.
        if (!lists_.empty() && !open_num_id_.isEmpty() && held_.size() < MAX_HELD) {
            held_.push_back(std::move(para));
            return;
        }
        // Held paragraphs go out first to keep document order, as when MAX_HELD of them already
        // wait.
        flush_held();
        // flush_held does nothing when nothing waits, so an open list without a num_id, such as a
        // bulleted one, is closed here.
        close_lists(0);
        plain(para, QString());
        return;
    }
    if (!held_.empty()) {
        // The last item is still open, so the held paragraphs land inside it; this has to come
        // before lists are closed further down.
        if (para.list == ListType::Numbered && para.num_id == open_num_id_) {
            for (const ParagraphOut& between : held_) {
                plain(between, QStringLiteral("-qt-block-indent: 0"));
            }
            held_.clear();
        } else {
            flush_held();
        }
    }
    open_num_id_ = para.list == ListType::Numbered ? para.num_id : QString();
    const size_t depth = size_t(para.level) + 1;
    // Lists deeper than the item end first. An open list at its own depth stays if its kind and
    // number type match; otherwise it ends too and a new one starts.
    close_lists(depth);
    if (lists_.size() == depth &&
        (lists_.back().type != para.list || lists_.back().number_type != para.number_type)) {
        close_lists(depth - 1);
    }
    // With a list open at this depth, the previous item is a sibling and ends. A deeper item
    // leaves it open, so that the new list is nested inside.
    if (lists_.size() == depth) {
        close_item();
    }
    while (lists_.size() < depth) {
        // Levels skipped on the way down are plain lists of the same kind.
        const bool own = lists_.size() + 1 == depth;
        const QString type = own ? para.number_type : QString();
        if (para.list == ListType::Bulleted) {
            html_ += QLatin1String("<ul>");
        } else {
            html_ += QLatin1String("<ol");
            if (!type.isEmpty()) {
                html_ += QStringLiteral(" type=\"%1\"").arg(type);
            }
            const QString style = own ? number_style(para, depth) : QString();
            if (!style.isEmpty()) {
                html_ += QStringLiteral(" style=\"%1\"").arg(style);
            }
            html_ += QLatin1Char('>');
        }
        lists_.push_back({para.list, type, false});
    }
    html_ += QLatin1String("<li>");
    lists_.back().item_open = true;
    ++lists_.back().count;
    append_content(html_, para);
}

QString HtmlWriter::number_style(const ParagraphOut& para, size_t depth) const {
    // Runs before the new list is pushed, so lists_ holds the levels above. For "%1.%2." at depth
    // 2 under item 3 of a decimal list, the prefix "%1." becomes "3." and the suffix is ".". The
    // prefix can stay fixed for the list's life, because a new item above closes this list first.
    const QString own = QLatin1Char('%') + QString::number(depth);
    const int at = para.level_text.indexOf(own);
    if (at < 0 || depth > 9) {
        return QString();
    }
    QString prefix = para.level_text.left(at);
    for (size_t k = 1; k < depth && k <= lists_.size(); ++k) {
        const OpenList& above = lists_[k - 1];
        // A level skipped on the way down has count 0 and is shown as 1.
        prefix.replace(QLatin1Char('%') + QString::number(k),
                       counter_text(std::max(1, above.count), above.number_type));
    }
    prefix = safe_number_text(prefix);
    const QString suffix = safe_number_text(para.level_text.mid(at + own.size()));
    if (prefix.isEmpty() && suffix == QLatin1String(".")) {
        return QString();
    }
    // Both texts go in with one arg call, so a percent sign left in the prefix is not taken for
    // the place of the suffix.
    return QStringLiteral("-qt-list-number-prefix: '%1'; -qt-list-number-suffix: '%2'")
        .arg(prefix, suffix);
}

void HtmlWriter::boundary() {
    flush_held();
    close_lists(0);
    // Without the reset, a typed list at the start of a cell would be taken for text following a
    // list outside it.
    after_real_list_ = false;
    keeping_typed_ = false;
}

void HtmlWriter::finish() {
    flush_held();
    close_lists(0);
}

void HtmlWriter::plain(const ParagraphOut& para, const QString& extra_style) {
    QString style = para.style;
    if (!extra_style.isEmpty()) {
        // Extra declarations go in front, so the paragraph's own one for the same property comes
        // later and wins.
        style = style.isEmpty() ? extra_style : extra_style + QStringLiteral("; ") + style;
    }
    html_ += style.isEmpty() ? QLatin1String("<p>") : QLatin1String("<p style=\"");
    if (!style.isEmpty()) {
        append_escaped(html_, style, true);
        html_ += QLatin1String("\">");
    }
    append_content(html_, para);
    html_ += QLatin1String("</p>");
}

void HtmlWriter::flush_held() {
    if (held_.empty()) {
        return;
    }
    // Closing comes before writing, so the text lands after the list and not in its last item.
    close_lists(0);
    for (const ParagraphOut& para : held_) {
        plain(para, QString());
    }
    held_.clear();
    open_num_id_.clear();
}

void HtmlWriter::close_item() {
    // lists_ must not be empty here. A list opened for a skipped level may have no open item, and
    // then gets no end tag for one.
    if (lists_.back().item_open) {
        html_ += QLatin1String("</li>");
        lists_.back().item_open = false;
    }
}

void HtmlWriter::close_lists(size_t keep) {
    // Works from the innermost list outwards, ending an open item before the list around it.
    while (lists_.size() > keep) {
        close_item();
        html_ += lists_.back().type == ListType::Bulleted ? QLatin1String("</ul>")
                                                          : QLatin1String("</ol>");
        lists_.pop_back();
    }
}

} // namespace qv::document_roundtrip::docx
