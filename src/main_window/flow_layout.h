#pragma once

#include <QLayout>
#include <QList>

namespace qv {

// Lays its items out left to right and wraps them onto further rows when the
// width runs out. Hidden widgets take no room. Each row is as tall as its
// tallest item; smaller items are centred in it.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int margin = 5, int spacing = 7);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int do_layout(const QRect& rect, bool test_only) const;
    QList<QLayoutItem*> items_;
};

} // namespace qv
