#pragma once

#include <QLabel>

namespace qv {

// The stands panel's clickable connection status: a label with a pointing
// hand that reports a left press.
class ZivaDirivavStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit ZivaDirivavStatusLabel(const QString& text = QString(), QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace qv
