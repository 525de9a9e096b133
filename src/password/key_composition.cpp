/*
 * Runs each keysym through xkbcommon's compose state machine and maps the resulting status to an
 * outcome. The constructor builds context, table and state in that order, each from the one
 * before; if a step fails, state_ stays null and Feed answers Key throughout. Composed text lasts
 * only until the next Feed, Reset or destruction, which wipe it.
 */
#include "password/key_composition.h"

#include <string.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace kestsss::platform {

std::string ComposeLocale() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

KeyComposition::KeyComposition() {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context_ == nullptr) {
        return;
    }
    table_ = xkb_compose_table_new_from_locale(context_, ComposeLocale().c_str(),
                                               XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (table_ != nullptr) {
        state_ = xkb_compose_state_new(table_, XKB_COMPOSE_STATE_NO_FLAGS);
    }
}

KeyComposition::~KeyComposition() {
    WipeComposed();
    xkb_compose_state_unref(state_);
    xkb_compose_table_unref(table_);
    xkb_context_unref(context_);
}

void KeyComposition::WipeComposed() {
    // Overwriting comes before clear(), which sets the size to 0 and would leave nothing to wipe.
    explicit_bzero(composed_.data(), composed_.size());
    composed_.clear();
}

KeyComposition::Outcome KeyComposition::Feed(std::uint32_t keysym) {
    WipeComposed();
    if (state_ == nullptr || keysym == XKB_KEY_NoSymbol) {
        return Outcome::Key;
    }
    // An ignored keysym leaves the status as it was: with dead acute, Shift, E, the Shift must
    // return here, or the pending sequence would make it Taken.
    if (xkb_compose_state_feed(state_, keysym) == XKB_COMPOSE_FEED_IGNORED) {
        return Outcome::Key;  // a modifier
    }
    switch (xkb_compose_state_get_status(state_)) {
        case XKB_COMPOSE_COMPOSING:
            return Outcome::Taken;
        case XKB_COMPOSE_COMPOSED: {
            char text[64] = {};
            const int length = xkb_compose_state_get_utf8(state_, text, sizeof text);
            xkb_compose_state_reset(state_);
            // The returned length is the full one even when the text was cut, so 63 bytes fit
            // beside the terminator and 64 or more are dropped.
            if (length > 0 && static_cast<std::size_t>(length) < sizeof text) {
                composed_.assign(text, static_cast<std::size_t>(length));
            }
            explicit_bzero(text, sizeof text);
            // A sequence that makes a keysym without text (a Compose file may say so) makes
            // nothing to type.
            return composed_.empty() ? Outcome::Taken : Outcome::Composed;
        }
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(state_);
            return Outcome::Key;
        case XKB_COMPOSE_NOTHING:
        default:
            return Outcome::Key;
    }
}

void KeyComposition::Reset() {
    WipeComposed();
    if (state_ != nullptr) {
        xkb_compose_state_reset(state_);
    }
}

}  // namespace kestsss::platform
