#pragma once

#include "cues/cue_marker_manager.h"

#include <QList>
#include <QString>

class QMimeData;

namespace qv {

// The cues inside a copied selection: offset, name and the target's name
// (never the target's address: a paste from another copy of the program
// fires only what this one's settings list).
inline const QString MIME_CUE_MARKERS = QStringLiteral("application/x-quorvelith-cue-markers");

// False (and the format left out) when there is nothing to write.
bool attach_cue_metadata(QMimeData* mime_data, const QList<CueClip>& cues);
// An undecodable payload counts as absent; entries without a target are
// dropped, offsets below 0 become 0.
QList<CueClip> extract_cue_metadata(const QMimeData* source);

} // namespace qv
