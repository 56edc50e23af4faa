#pragma once

#include "state/output_values.h"
#include "ui/named_list_editor.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace qv {

class OutputStore;

// The settings dialog's "Outputs" group: the further outputs, and the chosen
// one's name, screen (those connected now, and the one it remembers),
// flips, eyeline band, play marker and zoom. Save Output stores it; the label
// says why when it cannot be kept.
class OutputsPanel : public NamedListEditor {
    Q_OBJECT
public:
    OutputsPanel(OutputStore* store, QWidget* parent);

    QLineEdit* name_edit = nullptr;
    QComboBox* screen_box = nullptr;
    QCheckBox* flip_horizontal = nullptr;
    QCheckBox* flip_vertical = nullptr;
    QCheckBox* eyeline = nullptr;
    QCheckBox* play_marker = nullptr;
    // The output's own zoom; its lowest value stands for "fits its screen".
    QSpinBox* zoom_box = nullptr;

    OutputConfig edited() const;
    // Stores the edited output in place of the chosen one (or as a new one);
    // false, with the reason shown, when it cannot be kept.
    bool save_edited();

protected:
    QStringList names() const override;
    void show_item(const QString& name) override;
    void remove_item(const QString& name) override;
    void save_item() override { save_edited(); }

private:
    void fill_screens(const OutputConfig& config);
    void show_output(const OutputConfig& config);

    QPointer<OutputStore> store_;
};

} // namespace qv
