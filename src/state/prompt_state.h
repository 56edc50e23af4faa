/*
 * Holds the prompt's live values in memory, between the code that changes them and the code that
 * reacts. A value comes in through its setter, rests in one private field and goes out through the
 * matching getter or change signal. The interface has no load or save call: the value types do
 * their own store access, so a caller passes what it loaded to a setter.
 */
#pragma once

#include "state/prompt_values.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QString>

namespace qv {

// The values the prompt subsystems share. Each value has one writer, its
// setter; a setter emits its change signal only when the value changes, after
// storing it, so a handler always reads the new value.
class PromptState : public QObject {
    Q_OBJECT
public:
    explicit PromptState(QObject* parent = nullptr);

    int zoom() const { return zoom_; }
    bool inverted() const { return inverted_; }
    bool black_screen() const { return black_screen_; }
    bool on_external() const { return on_external_; }
    bool connected() const { return connected_; }
    // Returns a reference to the field, as the next three getters do, so a later setter call shows
    // through it; copy the value to compare old with new.
    const Flips& flips() const { return flips_; }
    const Margins& margins() const { return margins_; }
    const Eyeline& eyeline() const { return eyeline_; }
    const QColor& page_background() const { return page_background_; }
    int scroll_sensitivity() const { return scroll_sensitivity_; }
    bool linked() const { return linked_; }
    bool indicate_prompt() const { return indicate_prompt_; }

    void set_zoom(int zoom);
    void set_inverted(bool inverted);
    void set_black_screen(bool on);
    void set_on_external(bool on);
    void set_connected(bool connected);
    void set_flips(const Flips& flips);
    void set_margins(const Margins& margins);
    void set_eyeline(const Eyeline& eyeline);
    void set_page_background(const QColor& color);
    void set_scroll_sensitivity(int magnitude);
    void set_linked(bool linked);
    void set_indicate_prompt(bool on);

Q_SIGNALS:
    void zoom_changed(int zoom);
    void inverted_changed(bool inverted);
    void black_screen_changed(bool on);
    void external_changed(bool on);
    void connected_changed(bool connected);
    // Spelled with qv:: because moc records parameter types as written, and string-based
    // connections match on that text.
    void flips_changed(const qv::Flips& flips);
    void margins_changed(const qv::Margins& margins);
    void eyeline_changed(const qv::Eyeline& eyeline);
    void page_background_changed(const QColor& color);
    void scroll_sensitivity_changed(int magnitude);
    void link_changed(bool linked);
    void indicate_prompt_changed(bool on);

private:
    int zoom_ = 200;
    bool inverted_ = true;
    bool black_screen_ = false;
    bool on_external_ = false;
    bool connected_ = false;
    Flips flips_;
    Margins margins_;
    Eyeline eyeline_;
    // Default-constructed, so isValid() is false until a real colour is stored.
    QColor page_background_;
    int scroll_sensitivity_ = 5;
    bool linked_ = false;
    bool indicate_prompt_ = false;
};

} // namespace qv
