#pragma once

class QMessageBox;
class QWidget;

namespace qv {

// The warning shown every time the stands panel goes from hidden to shown:
// an application-modal critical box with one OK button and no close button.
// The caller opens it (QMessageBox::open) and goes on when it finishes.
QMessageBox* make_presidentials_beta_warning(QWidget* parent);

} // namespace qv
