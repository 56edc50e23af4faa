#pragma once

#include "state/output_values.h"

#include <QList>
#include <QObject>

namespace qv {

// The operator's list of further prompt outputs, kept in the app store; the
// one writer of that list. The output manager and the settings group listen
// to `changed`.
class OutputStore : public QObject {
    Q_OBJECT
public:
    // Reads the stored list; `persist` false keeps it in memory only.
    explicit OutputStore(bool persist = true, QObject* parent = nullptr);

    const QList<OutputConfig>& outputs() const { return outputs_; }
    const OutputConfig* find(const QString& name) const;
    // Stores the list as clean_outputs leaves it; emits only on a change.
    void set_outputs(const QList<OutputConfig>& outputs);

Q_SIGNALS:
    void changed();

private:
    QList<OutputConfig> outputs_;
    bool persist_ = true;
};

} // namespace qv
