/*
 * Holds the shared prompt values and announces their changes. Every setter goes through one
 * template, which compares, stores and then emits, so setters differ only in the field and signal
 * they name. Values are taken as given, without range checks.
 */
#include "state/prompt_state.h"

namespace qv {

namespace {

// Stores the value; when it changed, emits the signal with the stored value.
template <typename T, typename Signal>
void update(PromptState* state, T& field, const T& value, Signal signal) {
    // Also stops loops: a handler that sets the same value again returns here, because the field
    // was stored before the signal went out.
    if (field == value) {
        return;
    }
    field = value;
    // Signals taking a reference receive the field itself, so if a handler sets another value,
    // directly connected handlers after it read the newer one.
    Q_EMIT(state->*signal)(field);
}

} // namespace

PromptState::PromptState(QObject* parent) : QObject(parent) {}

void PromptState::set_zoom(int zoom) {
    update(this, zoom_, zoom, &PromptState::zoom_changed);
}

void PromptState::set_inverted(bool inverted) {
    update(this, inverted_, inverted, &PromptState::inverted_changed);
}

void PromptState::set_black_screen(bool on) {
    update(this, black_screen_, on, &PromptState::black_screen_changed);
}

void PromptState::set_on_external(bool on) {
    update(this, on_external_, on, &PromptState::external_changed);
}

void PromptState::set_connected(bool connected) {
    update(this, connected_, connected, &PromptState::connected_changed);
}

void PromptState::set_flips(const Flips& flips) {
    update(this, flips_, flips, &PromptState::flips_changed);
}

void PromptState::set_margins(const Margins& margins) {
    update(this, margins_, margins, &PromptState::margins_changed);
}

void PromptState::set_eyeline(const Eyeline& eyeline) {
    // The comparison includes the pixel rectangle, so a resize that leaves the percentages alone
    // still emits.
    update(this, eyeline_, eyeline, &PromptState::eyeline_changed);
}

void PromptState::set_page_background(const QColor& color) {
    update(this, page_background_, color, &PromptState::page_background_changed);
}

void PromptState::set_scroll_sensitivity(int magnitude) {
    update(this, scroll_sensitivity_, magnitude, &PromptState::scroll_sensitivity_changed);
}

void PromptState::set_linked(bool linked) {
    update(this, linked_, linked, &PromptState::link_changed);
}

void PromptState::set_indicate_prompt(bool on) {
    update(this, indicate_prompt_, on, &PromptState::indicate_prompt_changed);
}

} // namespace qv
