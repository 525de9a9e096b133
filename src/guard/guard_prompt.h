// The guard's own password prompt, for when the saver keeps dying: a password field on the
// black screen and nothing else. The typed password is checked by the program itself, run
// for that one task, against the same stored password and by the same rules as the saver's
// prompt.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <string>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace kestsss::guard {

class GuardScreen;

class GuardPrompt {
  public:
    // `program`: the program that checks a password.
    GuardPrompt(GuardScreen& screen, std::string program);
    GuardPrompt(const GuardPrompt&) = delete;
    GuardPrompt& operator=(const GuardPrompt&) = delete;
    ~GuardPrompt();

    void Show();
    bool Shown() const { return shown_; }
    void Draw();
    // True once the typed password was the right one.
    bool TakeKey(const xcb_key_press_event_t& key);

  private:
    void LoadKeymap();
    void Append(const char* utf8);
    void RemoveLast();
    void Clear();
    bool CheckTypedPassword();

    GuardScreen& screen_;
    std::string program_;
    bool shown_ = false;
    std::string typed_;  // UTF-8
    std::size_t characters_ = 0;
    std::chrono::steady_clock::time_point refusedUntil_{};
    int nextRefusalMilliseconds_;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xcb_gcontext_t field_ = 0;
    xcb_gcontext_t frame_ = 0;
    xcb_gcontext_t mark_ = 0;
};

}  // namespace kestsss::guard
