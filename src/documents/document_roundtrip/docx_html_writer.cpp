#include "documents/document_roundtrip/docx_html_writer.h"

#include <QStringList>

namespace qv::document_roundtrip::docx {

namespace {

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
    return text.contains(QLatin1Char('\t')) || text.contains(QLatin1String("  ")) ||
           text.contains(QLatin1String("\n ")) || text.contains(QLatin1String(" \n")) ||
           (first && text.startsWith(QLatin1Char(' '))) ||
           (last && text.endsWith(QLatin1Char(' ')));
}

void append_content(QString& html, const ParagraphOut& para) {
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

} // namespace

// Drops count characters from the front of the runs: whole runs while the
// count lasts, then the start of the next one.
void remove_marker(std::vector<RunOut>& runs, int count) {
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

void HtmlWriter::paragraph(ParagraphOut para) {
    // Typed "1." paragraphs right after a real list are the writer's own
    // text, not more items of that list.
    if (para.source == ListSource::Typed && (after_real_list_ || keeping_typed_)) {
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
        flush_held();
        close_lists(0);
        plain(para, QString());
        return;
    }
    if (!held_.empty()) {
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
    close_lists(depth);
    if (lists_.size() == depth &&
        (lists_.back().type != para.list || lists_.back().number_type != para.number_type)) {
        close_lists(depth - 1);
    }
    if (lists_.size() == depth) {
        close_item();
    }
    while (lists_.size() < depth) {
        // Levels skipped on the way down are plain lists of the same kind.
        const QString type = lists_.size() + 1 == depth ? para.number_type : QString();
        if (para.list == ListType::Bulleted) {
            html_ += QLatin1String("<ul>");
        } else if (type.isEmpty()) {
            html_ += QLatin1String("<ol>");
        } else {
            html_ += QStringLiteral("<ol type=\"%1\">").arg(type);
        }
        lists_.push_back({para.list, type, false});
    }
    html_ += QLatin1String("<li>");
    lists_.back().item_open = true;
    append_content(html_, para);
}

void HtmlWriter::boundary() {
    flush_held();
    close_lists(0);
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
    close_lists(0);
    for (const ParagraphOut& para : held_) {
        plain(para, QString());
    }
    held_.clear();
    open_num_id_.clear();
}

void HtmlWriter::close_item() {
    if (lists_.back().item_open) {
        html_ += QLatin1String("</li>");
        lists_.back().item_open = false;
    }
}

void HtmlWriter::close_lists(size_t keep) {
    while (lists_.size() > keep) {
        close_item();
        html_ += lists_.back().type == ListType::Bulleted ? QLatin1String("</ul>")
                                                          : QLatin1String("</ol>");
        lists_.pop_back();
    }
}

} // namespace qv::document_roundtrip::docx
