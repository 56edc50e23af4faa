/*
 * Turns a QTextDocument into one line of text per paragraph, so that two documents can be compared
 * by appearance and a mismatch can be read. Each line starts with the block format and list style,
 * followed by quoted text runs, each preceded by its resolved character format. Neighbouring
 * fragments with the same description are joined.
 */
#include "support/document_look.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

namespace qvtest {

namespace {

// Tells an unset brush ("-") from one explicitly set to paint nothing ("none"). Colours include
// alpha, so opaque red gives "#ffff0000".
QString brush_text(const QTextFormat& format, int property) {
    if (!format.hasProperty(property)) {
        return QStringLiteral("-");
    }
    const QBrush brush = format.brushProperty(property);
    if (brush.style() == Qt::NoBrush) {
        return QStringLiteral("none");
    }
    return brush.color().name(QColor::HexArgb);
}

// What the reader sees of one character format.
QString char_look(const QTextCharFormat& format, const QFont& default_font) {
    // Fills whatever the format leaves unset from the document's default font, so stating the
    // default explicitly gives the same text as leaving it out.
    const QFont f = format.font().resolve(default_font);
    return QStringLiteral("[%1 %2pt %3px w%4%5%6%7%8 v%9 ls%10 fg%11 bg%12 a%13]")
        .arg(f.family())
        .arg(f.pointSizeF())
        .arg(f.pixelSize())
        .arg(f.weight())
        .arg(f.italic() ? QStringLiteral(" i") : QString())
        .arg(f.underline() ? QStringLiteral(" u") : QString())
        .arg(f.strikeOut() ? QStringLiteral(" s") : QString())
        .arg(f.overline() ? QStringLiteral(" o") : QString())
        .arg(int(format.verticalAlignment()))
        .arg(f.letterSpacing())
        .arg(brush_text(format, QTextFormat::ForegroundBrush))
        .arg(brush_text(format, QTextFormat::BackgroundBrush))
        .arg(format.anchorHref());
}

QString block_look(const QTextBlockFormat& format) {
    return QStringLiteral("{al%1 m%2,%3,%4,%5 ti%6 in%7 lh%8/%9 nb%10 bg%11}")
        .arg(int(format.alignment()))
        .arg(format.topMargin())
        .arg(format.bottomMargin())
        .arg(format.leftMargin())
        .arg(format.rightMargin())
        .arg(format.textIndent())
        .arg(format.indent())
        .arg(format.lineHeight())
        .arg(format.lineHeightType())
        .arg(format.nonBreakableLines())
        .arg(brush_text(format, QTextFormat::BackgroundBrush));
}

} // namespace

QStringList document_look(const QTextDocument& doc) {
    QStringList out;
    const QFont def = doc.defaultFont();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString line = block_look(b.blockFormat());
        if (b.textList()) {
            line += QStringLiteral(" list%1").arg(int(b.textList()->format().style()));
        }
        // A block's length counts its paragraph separator, so 1 means there is no text.
        if (b.length() == 1) {
            line += QStringLiteral(" empty") + char_look(b.charFormat(), def);
        }
        QString look;
        QString text;
        // Does nothing without text, which covers the first fragment, where the look changes from
        // the initial empty string before anything was collected.
        auto flush = [&] {
            if (!text.isEmpty()) {
                line += look + QLatin1Char('"') + text + QLatin1Char('"');
            }
            text.clear();
        };
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QString l = char_look(it.fragment().charFormat(), def);
            // Fragments "ab" and "cd" of equal look come out as one run "abcd"; only a different
            // look closes the run.
            if (l != look) {
                flush();
                look = l;
            }
            text += it.fragment().text();
        }
        // The loop writes a run only when the next look differs, so the last one is still waiting
        // here.
        flush();
        out << line;
    }
    return out;
}

} // namespace qvtest
