/*
 * Loads the output list once and writes it back when a cleaned list differs from the one held.
 */
#include "outputs/output_store.h"

#include "app/settings.h"

namespace qv {

OutputStore::OutputStore(bool persist, QObject* parent) : QObject(parent), persist_(persist) {
    if (!persist_) {
        return;
    }
    if (auto settings = app_settings()) {
        outputs_ = outputs_from_settings(*settings);
    }
}

// The pointer leads into outputs_, so don't keep it across a set_outputs() call.
const OutputConfig* OutputStore::find(const QString& name) const {
    for (const OutputConfig& o : outputs_) {
        if (o.name == name) {
            return &o;
        }
    }
    return nullptr;
}

void OutputStore::set_outputs(const QList<OutputConfig>& outputs) {
    const QList<OutputConfig> clean = clean_outputs(outputs);
    // Compared after cleaning, so input that cleans to the held list neither writes nor signals.
    if (clean == outputs_) {
        return;
    }
    outputs_ = clean;
    if (persist_) {
        if (auto settings = app_settings()) {
            outputs_to_settings(*settings, outputs_);
        }
    }
    Q_EMIT changed();
}

} // namespace qv
