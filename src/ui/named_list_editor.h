#pragma once

#include <QGroupBox>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace qv {

// A settings group that lists named items beside the chosen one's fields:
// New and Remove under the list, the fields, a line that says why an item
// cannot be kept, and the save button. Choosing a name shows that item,
// New shows an empty one to fill in; what an item is, how it is shown,
// removed and saved is the subclass's.
class NamedListEditor : public QGroupBox {
    Q_OBJECT
public:
    // `prefix` names the widgets for tests and the usage log:
    // "<prefix>s_list", "<prefix>_problem", "<prefix>_save".
    NamedListEditor(const QString& title, const QString& prefix, const QString& save_text,
                    QWidget* parent);

    QListWidget* list = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* save_button = nullptr;
    QLabel* problem_label = nullptr;

protected:
    // Where the subclass puts its fields, above the problem line.
    QVBoxLayout* fields() const { return fields_; }
    // Once the fields are built: wires the list and the buttons and shows
    // the list with an empty item to fill in.
    void finish();
    // Lists the items again, choosing `select` when it is there.
    void refill(const QString& select);

    virtual QStringList names() const = 0;
    // Shows the item of that name; an empty name shows a new, empty item.
    virtual void show_item(const QString& name) = 0;
    // Removes the item of that name from its store.
    virtual void remove_item(const QString& name) = 0;
    virtual void save_item() = 0;

    // The name of the item being edited, empty for a new one.
    QString editing_;

private:
    QVBoxLayout* fields_ = nullptr;
};

} // namespace qv
