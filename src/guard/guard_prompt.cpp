#include "guard/guard_prompt.h"

#include <string.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "guard/child_program.h"
#include "guard/guard_screen.h"
#include "password/password_store.h"
#include "password/refusal_delay.h"
#include "lock/guard_protocol.h"

namespace kestsss::guard {
namespace {

constexpr std::uint16_t FrameWidth = 360;
constexpr std::uint16_t FrameHeight = 64;
constexpr std::uint16_t FieldWidth = 320;
constexpr std::uint16_t FieldHeight = 28;
constexpr std::uint16_t MarkSize = 8;
constexpr std::uint16_t MarkPitch = 12;

xcb_gcontext_t MakeColour(const GuardScreen& screen, std::uint16_t red, std::uint16_t green,
                          std::uint16_t blue) {
    xcb_connection_t* connection = screen.Connection();
    std::uint32_t pixel = screen.BlackPixel();
    if (auto* colour = xcb_alloc_color_reply(
            connection, xcb_alloc_color(connection, screen.Colormap(), red, green, blue),
            nullptr)) {
        pixel = colour->pixel;
        std::free(colour);
    }
    const xcb_gcontext_t context = xcb_generate_id(connection);
    xcb_create_gc(connection, context, screen.Window(), XCB_GC_FOREGROUND, &pixel);
    return context;
}

void Fill(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t context, int x, int y,
          std::uint16_t width, std::uint16_t height) {
    const xcb_rectangle_t rectangle{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                    width, height};
    xcb_poly_fill_rectangle(connection, window, context, 1, &rectangle);
}

}  // namespace

GuardPrompt::GuardPrompt(GuardScreen& screen, std::string program)
    : screen_(screen),
      program_(std::move(program)),
      nextRefusalMilliseconds_(FirstRefusalDelayMilliseconds) {}

GuardPrompt::~GuardPrompt() {
    Clear();
    UnloadKeymap();
}

void GuardPrompt::UnloadKeymap() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
    state_ = nullptr;
    keymap_ = nullptr;
    context_ = nullptr;
}

void GuardPrompt::LoadKeymap() {
    UnloadKeymap();
    xcb_connection_t* connection = screen_.Connection();
    if (xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0) {
        return;
    }
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    keymap_ =
        xkb_x11_keymap_new_from_device(context_, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_ != nullptr) {
        state_ = xkb_x11_state_new_from_device(keymap_, connection, device);
    }
}

void GuardPrompt::MakeGraphics() {
    frame_ = MakeColour(screen_, 0xC0C0, 0xC0C0, 0xC0C0);
    field_ = MakeColour(screen_, 0xFFFF, 0xFFFF, 0xFFFF);
    mark_ = MakeColour(screen_, 0, 0, 0);
}

void GuardPrompt::Show() {
    MakeGraphics();
    LoadKeymap();
    // Read when the prompt first shows: the guard's environment is the program's, so the
    // locale, and with it the compose table, is the one the saver's prompt read.
    composition_ = std::make_unique<platform::KeyComposition>();
    shown_ = true;
    Draw();
}

void GuardPrompt::Reconnected() {
    if (!shown_) {
        return;
    }
    // The old ids mean nothing on the new connection; they went with the old one.
    MakeGraphics();
    LoadKeymap();
    Draw();
}

void GuardPrompt::KeymapChanged() {
    if (shown_) {
        LoadKeymap();
    }
}

void GuardPrompt::Draw() {
    if (!shown_) {
        return;
    }
    xcb_connection_t* connection = screen_.Connection();
    const xcb_window_t window = screen_.Window();
    const int centreX = screen_.Width() / 2;
    const int centreY = screen_.Height() / 2;
    Fill(connection, window, frame_, centreX - FrameWidth / 2, centreY - FrameHeight / 2,
         FrameWidth, FrameHeight);
    const int fieldX = centreX - FieldWidth / 2;
    Fill(connection, window, field_, fieldX, centreY - FieldHeight / 2, FieldWidth, FieldHeight);
    const std::size_t marks = std::min<std::size_t>(characters_, (FieldWidth - 8) / MarkPitch);
    for (std::size_t i = 0; i < marks; ++i) {
        Fill(connection, window, mark_, fieldX + 8 + static_cast<int>(i) * MarkPitch,
             centreY - MarkSize / 2, MarkSize, MarkSize);
    }
    xcb_flush(connection);
}

void GuardPrompt::Append(const char* utf8) {
    if (characters_ >= MaxPasswordLength) {
        return;
    }
    typed_ += utf8;
    ++characters_;
}

void GuardPrompt::AppendComposed(const std::string& utf8) {
    // One character, printable, as a typed one must be.
    if (!utf8.empty() && static_cast<unsigned char>(utf8[0]) >= 0x20 && utf8[0] != 0x7F) {
        Append(utf8.c_str());
    }
}

void GuardPrompt::RemoveLast() {
    // The last character is its lead byte and the continuation bytes after it.
    while (!typed_.empty()) {
        const auto byte = static_cast<unsigned char>(typed_.back());
        typed_.back() = '\0';
        typed_.pop_back();
        if ((byte & 0xC0) != 0x80) {
            break;
        }
    }
    characters_ = characters_ > 0 ? characters_ - 1 : 0;
}

void GuardPrompt::WipeTyped() {
    explicit_bzero(typed_.data(), typed_.size());
    typed_.clear();
}

void GuardPrompt::Clear() {
    WipeTyped();
    characters_ = 0;
}

void GuardPrompt::StartCheck() {
    const bool started = check_.Start(program_, guard_protocol::CheckPasswordTask, typed_);
    // The password is in the checker's pipe now, or nowhere. The field keeps its marks until
    // the answer.
    WipeTyped();
    if (!started) {
        characters_ = 0;
        Refuse();
    }
}

bool GuardPrompt::LookAtCheck() {
    const std::optional<TaskEnd> end = check_.Look();
    if (!end) {
        return false;
    }
    characters_ = 0;
    const bool accepted = end->exitStatus == guard_protocol::RightPasswordStatus;
    if (!accepted) {
        Refuse();
    }
    Draw();
    return accepted;
}

void GuardPrompt::Refuse() {
    xcb_bell(screen_.Connection(), 0);
    refusedUntil_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(nextRefusalMilliseconds_);
    nextRefusalMilliseconds_ =
        std::min(nextRefusalMilliseconds_ * 2, LongestRefusalDelayMilliseconds);
}

void GuardPrompt::TakeKey(const xcb_key_press_event_t& key) {
    // Keys typed while a password is checked are dropped, as after a refusal: they were typed
    // before the answer, and after a refusal they would begin the next try with what the
    // user typed blind.
    if (state_ == nullptr || check_.Awaited() || std::chrono::steady_clock::now() < refusedUntil_) {
        return;
    }
    // The core event's state holds the modifiers and the group: enough for the character.
    xkb_state_update_mask(state_, key.state & 0xFF, 0, 0, 0, 0, (key.state >> 13) & 3);
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state_, key.detail);
    // Dead keys and Compose sequences first, as in the saver's prompt: a key that completes
    // one types what it makes, one that is part of one does nothing yet.
    switch (composition_->Feed(symbol)) {
        case platform::KeyComposition::Outcome::Taken:
            return;
        case platform::KeyComposition::Outcome::Composed:
            AppendComposed(composition_->Composed());
            Draw();
            return;
        case platform::KeyComposition::Outcome::Key:
            break;
    }
    if (symbol == XKB_KEY_Return || symbol == XKB_KEY_KP_Enter) {
        StartCheck();
    } else if (symbol == XKB_KEY_BackSpace) {
        RemoveLast();
    } else if (symbol == XKB_KEY_Escape) {
        Clear();
    } else if ((key.state & (XCB_MOD_MASK_1 | XCB_MOD_MASK_4)) == 0) {
        // Alt and Super make shortcuts, not characters.
        char utf8[8] = {};
        xkb_state_key_get_utf8(state_, key.detail, utf8, sizeof utf8);
        if (static_cast<unsigned char>(utf8[0]) >= 0x20 && utf8[0] != 0x7F) {
            Append(utf8);
        }
        explicit_bzero(utf8, sizeof utf8);
    }
    Draw();
}

}  // namespace kestsss::guard
