#pragma once

#include "bookmarks/bookmark_record.h"
#include "presidentials/presets.h"
#include "presidentials/presidential_marker_manager.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

class QMimeData;

namespace qv {

// The clipboard formats the script editor writes beside Qt's text and HTML.
inline const QString MIME_INTERNAL = QStringLiteral("application/x-quorvelith-internal");
inline const QString MIME_TRUSTED_HTML = QStringLiteral("application/x-quorvelith-trusted-html");
inline const QString MIME_BOOKMARKS = QStringLiteral("application/x-teleprompter-bookmarks");
inline const QString MIME_PRESIDENTIAL_MARKERS =
    QStringLiteral("application/x-quorvelith-presidential-markers");
inline const QString TRUSTED_FRAGMENT_COMMENT =
    QStringLiteral("<!-- QUORVELITH_TRUSTED_FRAGMENT -->");
inline constexpr int PRESIDENTIAL_CLIP_VERSION = 3;

// A stand marker as the clipboard carries it. Version 3 names a preset;
// older versions carried one stand's height instead.
struct ClipMarker {
    int offset = 0;
    QString preset_id;
    int stand_id = 1;
    int height_in = 0;
};

struct ClipPreset {
    QString preset_id;
    QString name;
    PresetStyle style;
    QMap<int, int> heights;
};

struct PresidentialClip {
    int version = PRESIDENTIAL_CLIP_VERSION;
    QList<ClipMarker> markers;
    QList<ClipPreset> presets;
    std::optional<int> selection_length;
};

// Each attach returns false (and leaves its format out) when the payload
// can't be written; each extract treats an undecodable payload as absent.
bool attach_trusted_html_fragment(QMimeData* mime_data, const QString& fragment_html);
QString extract_trusted_html_fragment(const QMimeData* source);

bool attach_bookmark_metadata(QMimeData* mime_data, const QList<BookmarkClipEntry>& entries);
QList<BookmarkClipEntry> extract_bookmark_metadata(const QMimeData* source);

bool attach_presidential_metadata(QMimeData* mime_data,
                                  const QList<PresidentialMarkerClip>& markers,
                                  const PresetLibrary& presets,
                                  std::optional<int> selection_length = std::nullopt);
std::optional<PresidentialClip> extract_presidential_metadata(const QMimeData* source);

// The plain text of data from another program. Some programs offer only
// HTML and answer a request for text with that same HTML: the text is then
// taken from the HTML, never its tags.
QString foreign_plain_text(const QMimeData* source);

// Whether the data came from this program's editor (any of its formats).
bool is_internal_clip(const QMimeData* source);

// Where the pasted stand markers go: adds the presets they need to
// `library` (reusing an equal preset, giving a copy a free style and, when
// its id is taken, a fresh one) and returns (position, preset id) for each
// marker to place. `presets_added` tells whether the library must be saved.
struct PastedMarkerPlacement {
    QList<std::pair<int, QString>> markers;
    bool presets_added = false;
};
PastedMarkerPlacement reconcile_pasted_markers(PresetLibrary& library, const PresidentialClip& clip,
                                               int insert_start, int inserted_length,
                                               int document_length);

} // namespace qv
