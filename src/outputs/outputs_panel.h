#pragma once

#include "state/output_values.h"

#include <QGroupBox>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace qv {

class OutputStore;

// The settings dialog's "Outputs" group: the further outputs, and the chosen
// one's name, screen (those connected now, and the one it remembers),
// flips, eyeline band, play marker and zoom. Save Output stores it; the label
// says why when it cannot be kept.
class OutputsPanel : public QGroupBox {
    Q_OBJECT
public:
    OutputsPanel(OutputStore* store, QWidget* parent);

    QListWidget* list = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* save_button = nullptr;
    QLineEdit* name_edit = nullptr;
    QComboBox* screen_box = nullptr;
    QCheckBox* flip_horizontal = nullptr;
    QCheckBox* flip_vertical = nullptr;
    QCheckBox* eyeline = nullptr;
    QCheckBox* play_marker = nullptr;
    // The output's own zoom; its lowest value stands for "fits its screen".
    QSpinBox* zoom_box = nullptr;
    QLabel* problem_label = nullptr;

    OutputConfig edited() const;
    // Stores the edited output in place of the chosen one (or as a new one);
    // false, with the reason shown, when it cannot be kept.
    bool save_edited();

private:
    void refill(const QString& select);
    void fill_screens(const OutputConfig& config);
    void show_output(const OutputConfig& config);

    QPointer<OutputStore> store_;
    QString editing_;
};

} // namespace qv
