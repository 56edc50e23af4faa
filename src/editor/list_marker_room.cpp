#include "editor/list_marker_room.h"

#include <QFontMetrics>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr qreal QT_INDENT_WIDTH = 40.0;
// A number wider than this is a damaged format, not a reason to push the
// text off the page.
constexpr qreal MAX_INDENT_WIDTH = 400.0;
// Items measured in a long list: its first ones and its last ones (a number
// only grows with its count, except in roman, where the first hundred hold
// every width there is below a thousand).
constexpr int MEASURED_HEAD = 100;
constexpr int MEASURED_TAIL = 20;

// The width per indentation level the item's number needs to stay on the
// page, as Qt places it: its advance and a space left of the first line's
// start.
qreal width_for_item(const QTextList& list, const QTextBlock& block, qreal document_margin,
                     QPaintDevice* device) {
    const QString marker = list.itemText(block);
    if (marker.isEmpty()) {
        return 0.0;
    }
    const QFont font = device ? QFont(block.charFormat().font(), device) : block.charFormat().font();
    // Qt places the number with these integer metrics.
    const QFontMetrics metrics(font);
    // The number's ink, not its advance, must stay on the page: digits have
    // a little bearing on their left, and the bounds Qt gives include the
    // faint pixel of antialiasing at the edge.
    const qreal needed = metrics.horizontalAdvance(QLatin1Char(' ')) +
                         metrics.horizontalAdvance(marker) -
                         std::max(0, metrics.boundingRect(marker).left() + 1);
    const QTextBlockFormat format = block.blockFormat();
    const int levels = list.format().indent() + format.indent();
    if (levels <= 0) {
        return 0.0;
    }
    const qreal fixed = document_margin + format.leftMargin() + format.textIndent();
    return (needed - fixed) / levels;
}

} // namespace

ListMarkerRoom::ListMarkerRoom(QTextEdit* edit) : QObject(edit), edit_(edit) {
    timer_.setSingleShot(true);
    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, &ListMarkerRoom::apply);
    connect(edit->document(), &QTextDocument::contentsChanged, &timer_,
            qOverload<>(&QTimer::start));
}

qreal ListMarkerRoom::needed_indent_width(const QTextDocument& doc, QPaintDevice* device) {
    qreal width = QT_INDENT_WIDTH;
    const qreal margin = doc.documentMargin();
    // A list is reached through the formats of its blocks, which name it.
    QSet<const QTextList*> seen;
    for (const QTextFormat& format : doc.allFormats()) {
        if (!format.isBlockFormat() || format.objectIndex() < 0) {
            continue;
        }
        auto* list = qobject_cast<QTextList*>(doc.objectForFormat(format));
        if (!list || seen.contains(list)) {
            continue;
        }
        seen.insert(list);
        const int count = list->count();
        for (int i = 0; i < count; ++i) {
            if (i == MEASURED_HEAD && count - MEASURED_TAIL > i) {
                i = count - MEASURED_TAIL;
            }
            width = std::max(width, width_for_item(*list, list->item(i), margin, device));
        }
    }
    return std::min(std::ceil(width), MAX_INDENT_WIDTH);
}

bool ListMarkerRoom::apply() {
    QTextDocument* doc = edit_->document();
    const qreal width = needed_indent_width(*doc, edit_->viewport());
    if (std::abs(doc->indentWidth() - width) < 0.5) {
        return false;
    }
    doc->setIndentWidth(width);
    return true;
}

} // namespace qv
