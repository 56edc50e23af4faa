#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

namespace qv::document_roundtrip {

// One run of uniform character formatting. The text holds no line breaks;
// tabs become tab elements. A run may be empty when it only carries a break.
struct DocxRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString family;
    double size_pt = 12.0;
    QColor color = Qt::black;
    bool break_after = false;
};

// A paragraph's place in a numbered or bulleted list.
struct DocxListItem {
    // Which list, counted from 0 in the order the lists appear; each list
    // numbers from 1 on its own. -1: the paragraph is in no list.
    int list = -1;
    int level = 0; // 0 to 8
    // The w:numFmt value: decimal, lowerLetter, upperLetter, lowerRoman,
    // upperRoman or bullet.
    QString format = QStringLiteral("decimal");
    // The text around the number ("(" and ")" for "(1)"), or the bullet.
    QString prefix;
    QString suffix = QStringLiteral(".");
};

struct DocxParagraph {
    std::vector<DocxRun> runs;
    DocxListItem list;
};

// The document defaults written into the styles part.
struct DocxDefaults {
    QString family = QStringLiteral("Arial");
    double size_pt = 12.0;
};

// The bytes of a complete word-processing package (content types,
// relationships, document and styles parts, zipped with libzip, the XML
// written with libxml2's text writer). Characters XML cannot carry are
// dropped. On failure returns an empty array and sets *error.
QByteArray build_docx_package(const std::vector<DocxParagraph>& paragraphs,
                              const DocxDefaults& defaults, QString* error);

// A point size as whole half-points, the unit of w:sz (halves go to even).
int docx_half_points(double size_pt);

} // namespace qv::document_roundtrip
