#pragma once

#include <QTextEdit>

namespace qv {

// The text view both the editor and the prompt views derive from. The wheel
// scrolls it; momentum is added by the scroll engine.
class MomentumScrollTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit MomentumScrollTextEdit(QWidget* parent = nullptr);
};

} // namespace qv
