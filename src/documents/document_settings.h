#pragma once

#include "documents/app_data.h"
#include "editor/formatting_commands.h"

#include <QObject>

#include <functional>

class QComboBox;
class QScrollBar;
class QWidget;

namespace qv {

class AppServices;
class BookmarkManager;
class CueMarkerManager;
class EditorPair;
class PresidentialMarkerManager;
class PromptState;
struct Eyeline;

// Everything the script file reads from and writes into the running program.
// Parts created after the document commands are reached through the hooks.
struct DocumentParts {
    EditorPair* editors = nullptr;
    PromptState* state = nullptr;
    AppServices* services = nullptr;
    BookmarkManager* bookmarks = nullptr;
    PresidentialMarkerManager* markers = nullptr;
    CueMarkerManager* cues = nullptr;
    FormattingCommands* formatting = nullptr;
    FormatControls controls;
    QComboBox* line_spacing_combo = nullptr;
    QWidget* window = nullptr;

    std::function<void()> rebuild_prompt;
    // The prompt's current view's scroll bar (null without a prompt).
    std::function<QScrollBar*()> prompt_scrollbar;
    // Stores the eyeline, refreshes every prompt window and widens the left
    // margin for the play marker where needed.
    std::function<void(const Eyeline&)> apply_eyeline;
    // The invert and black-screen controls (the toolbar buttons).
    std::function<void(bool)> set_invert;
    std::function<void(bool)> set_black_screen;
    // The presidentials panel refreshes its presets, when it is open.
    std::function<void()> refresh_presets_panel;
    // The warning box (title, text).
    std::function<void(const QString&, const QString&)> warn;
};

// Reads the document's settings into an app-data record and applies a read
// record to the program.
class DocumentSettings : public QObject {
    Q_OBJECT
public:
    explicit DocumentSettings(DocumentParts* parts, QObject* parent = nullptr);

    AppData collect() const;

    // Applies in the file's order; `explicit_sizes` keeps the stored size
    // from resizing text. Throws AppDataError / BookmarkLoadError.
    void apply_settings(const AppData& data, bool explicit_sizes);

    void restore_scroll_positions(double edit_ratio, double prompt_ratio);

    // A font of `family` ("Arial" when empty) at `size_pt` points becomes the
    // widget and document default font of both editors.
    void apply_editor_base_font(const QString& family, double size_pt);

    int bookmark_count() const;
    int presidential_marker_count() const;
    int cue_count() const;

private:
    void apply_line_spacing(const LineSpacingData& spacing);
    void apply_display_font(const QString& name);
    void import_legacy_presets(const QJsonArray& list);
    void apply_markers(const AppData& data);

    DocumentParts* parts_;
};

} // namespace qv
