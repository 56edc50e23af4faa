#pragma once

#include <QObject>
#include <QTimer>

class QPaintDevice;
class QTextDocument;
class QTextEdit;

namespace qv {

// Room for the numbers of a document's lists. Qt draws an item's number left
// of its text, inside the list's indentation, which is a fixed width per
// level (40 px); a number wider than that ("10." at 60 pt) is cut at the
// editor's edge and reads "0.", "11." reads "1.". The document's indentation
// width follows its widest number; the saved file is unchanged (it stores
// levels, not pixels).
class ListMarkerRoom : public QObject {
    Q_OBJECT
public:
    // Watches the edit's document; the width is set again shortly after the
    // text changes.
    explicit ListMarkerRoom(QTextEdit* edit);

    // The indentation width (px per level) that leaves every list item's
    // number inside the page, never below Qt's 40 px.
    static qreal needed_indent_width(const QTextDocument& doc, QPaintDevice* device);

    // Sets the width now; true when it changed.
    bool apply();

private:
    QTextEdit* edit_;
    QTimer timer_;
};

} // namespace qv
