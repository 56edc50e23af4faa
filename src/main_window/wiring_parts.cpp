// What the main window hands to the parts it wires: each gets the pieces it
// uses, not the window.
#include "main_window/teleprompter_app.h"

#include "remote/remote_control.h"

#include <QMenu>
#include <QMenuBar>

namespace qv {

// The members are copied as they stand at this call, so whatever the cues need must be set before
// it; a pointer assigned to the window later doesn't reach these parts.
CueWiring::Parts TeleprompterApp::cue_parts() {
    CueWiring::Parts parts;
    parts.window = this;
    parts.editor = html_edit();
    parts.services = services_;
    parts.scroll = scroll_manager_;
    parts.prompt = prompt_window();
    parts.undo = undo_manager_;
    parts.clipboard = clipboard_;
    parts.documents = document_commands_;
    parts.scroll_controls = scroll_controls_;
    // The search goes by object name through the menu bar's descendants, so the menu must already
    // exist under exactly this name; otherwise the result is null.
    parts.edit_menu = menuBar()->findChild<QMenu*>(QStringLiteral("edit_menu"));
    parts.lock_button = toolbar_ ? toolbar_->lock_button : nullptr;
    return parts;
}

DemoParts TeleprompterApp::demo_parts() {
    DemoParts parts;
    parts.window = this;
    parts.editor = html_edit();
    parts.scroll = scroll_manager_;
    parts.prompt_sync = prompt_sync_;
    parts.prompt = prompt_window();
    // Asked anew at each call, so the answer follows the scrolling. The lambda holds the bare
    // window pointer and must not be called once the window is gone.
    parts.is_scrolling = [this] { return is_prompt_scrolling_active(); };
    parts.adjust_window_height = [this] { adjust_window_height(); };
    return parts;
}

GdocWiring::Parts TeleprompterApp::gdoc_parts() {
    GdocWiring::Parts parts;
    parts.window = this;
    parts.services = services_;
    parts.state = state_;
    parts.editors = editors_;
    parts.editor = html_edit();
    parts.edit_window = edit_window();
    parts.documents = document_commands_;
    parts.prompt_sync = prompt_sync_;
    parts.scroll = scroll_manager_;
    parts.toolbar = toolbar_;
    parts.update_banner = google_doc_update_banner_;
    parts.bookmarks = bookmark_manager_;
    parts.is_scrolling = [this] { return is_prompt_scrolling_active(); };
    parts.adjust_window_height = [this] { adjust_window_height(); };
    parts.update_ui_visibility = [this] { update_ui_visibility(); };
    return parts;
}

RemoteWiring::Parts TeleprompterApp::remote_parts() {
    RemoteWiring::Parts parts;
    parts.owner = this;
    parts.prompt = prompt_window();
    parts.scroll = scroll_manager_;
    parts.bookmarks = bookmark_manager_;
    parts.state = state_;
    parts.services = services_;
    parts.scroll_controls = scroll_controls_;
    return parts;
}

SettingsWiring::Parts TeleprompterApp::settings_parts() {
    SettingsWiring::Parts parts;
    parts.window = this;
    parts.services = services_;
    parts.state = state_;
    parts.hotkeys = hotkey_manager_;
    parts.shortcuts = in_app_shortcuts_;
    parts.prompt_sync = prompt_sync_;
    // The address of the window's list, not a copy: prompt windows added or removed later show up
    // here, and the list must outlive its reader.
    parts.prompts = &prompt_windows_;
    // These three are read when called, so a part that is set or replaced after this call is still
    // found; until then the caller gets the member's current value, which may be null.
    parts.remote = [this] { return remote_; };
    parts.cues = [this] { return cues_; };
    parts.outputs = [this] { return output_store_; };
    return parts;
}

StandbyWiring::Parts TeleprompterApp::standby_parts() {
    StandbyWiring::Parts parts;
    parts.window = this;
    parts.editor = html_edit();
    parts.documents = document_commands_;
    parts.opener = document_opener_;
    parts.prompt = prompt_window();
    parts.scroll = scroll_manager_;
    // Null when either the remote wiring or its control is absent. The server is looked up once,
    // here, so a control that appears after this call is not picked up.
    parts.server = remote_ && remote_->control() ? remote_->control()->server() : nullptr;
    parts.file_menu = menus_.file_menu;
    parts.close_action = menus_.close_action;
    return parts;
}

MarkerContext TeleprompterApp::marker_context() {
    MarkerContext context;
    context.editors = editors_;
    context.state = state_;
    context.services = services_;
    context.font = standard_font_;
    context.owner = this;
    return context;
}

TourParts TeleprompterApp::tour_parts() {
    TourParts parts;
    parts.window = this;
    parts.toolbar = toolbar_;
    parts.bookmarks = bookmark_manager_;
    parts.settings = settings_;
    parts.scroll_controls = scroll_controls_;
    parts.presidentials = presidentials_host_;
    parts.displays = displays_;
    parts.restart_action = menu_action(this, QStringLiteral("restart_tour_action"));
    parts.sample_shown = [this] { return shows_sample_script(); };
    // Returns a copy of the list at each call, unlike the pointer given to the settings and voice
    // parts: a caller can walk it while windows come and go, but must ask again to see the change.
    parts.prompt_windows = [this] { return prompt_windows_; };
    return parts;
}

VoiceWiring::Parts TeleprompterApp::voice_parts() {
    VoiceWiring::Parts parts;
    parts.window = this;
    parts.scroll = scroll_manager_;
    parts.prompts = &prompt_windows_;
    parts.hotkeys = hotkey_manager_;
    // Taken by value, where the settings get a function: remote_ must be set before this call for
    // voice follow to have it.
    parts.remote = remote_;
    parts.toolbar = toolbar_;
    parts.bookmarks = bookmark_manager_;
    parts.scroll_controls_panel = [this] { return scroll_controls_dialog(); };
    return parts;
}

} // namespace qv
