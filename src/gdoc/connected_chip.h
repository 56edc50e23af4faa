#pragma once

#include <QString>

class QFrame;
class QLabel;

namespace qv {

// The toolbar chip that names the connected document. An empty name, or
// "No one", means disconnected: the chip hides.
class ConnectedChip {
public:
    ConnectedChip(QFrame* chip, QLabel* icon, QLabel* label);

    // Shows (or hides) the chip for the name; returns the stored name.
    // With `persist` the name is written to the app store.
    QString update(const QString& target_text, bool persist = true);
    // Why the last update of the document failed, shown in the tooltip under
    // the name until it is cleared (empty) or the name changes.
    void set_problem(const QString& problem);
    QString tooltip() const;

    // The label's text: names longer than 25 characters are cut to 24 and "…".
    static QString display_text(const QString& name);
    static QString stored_text(const QString& target_text);
    static QString persisted_text();

private:
    void show_tooltip();

    QFrame* chip_;
    QLabel* icon_;
    QLabel* label_;
    QString stored_;
    QString problem_;
};

} // namespace qv
