// The guard's own password prompt, for when the saver keeps dying: a password field on the
// black screen and nothing else. Keys are read as the saver's prompt reads them, dead keys
// and Compose sequences included (password/key_composition.h). The typed password is checked
// by the program itself, run for that one task, against the same stored password and by the
// same rules as the saver's prompt.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <string>

#include "guard/child_program.h"
#include "password/key_composition.h"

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
    // The guard's connection was made again: what the prompt draws with (its graphics
    // contexts and colours) and its keymap belonged to the old one and are made anew.
    void Reconnected();
    // The keyboard's mapping changed: the keymap is read again.
    void KeymapChanged();
    // Return hands the typed password to the checking program, which runs while the guard
    // goes on; LookAtCheck takes its answer.
    void TakeKey(const xcb_key_press_event_t& key);

    // Readable once the checking program has ended; -1 while none runs.
    int CheckEndDescriptor() const { return check_.EndDescriptor(); }
    // How long the guard's loop may wait before it must call LookAtCheck.
    std::chrono::milliseconds LookAtCheckWithin() const { return check_.LookWithin(); }
    // True once the checking program answered that the typed password was the right one.
    // Any other end of it (another status, a crash, a kill, its time run out) is a refusal.
    bool LookAtCheck();

  private:
    void LoadKeymap();
    void UnloadKeymap();
    void MakeGraphics();
    void Append(const char* utf8);
    void AppendComposed(const std::string& utf8);
    void RemoveLast();
    void WipeTyped();
    void Clear();
    void StartCheck();
    void Refuse();

    GuardScreen& screen_;
    std::string program_;
    ProgramTask check_;
    bool shown_ = false;
    std::string typed_;  // UTF-8
    std::size_t characters_ = 0;
    std::chrono::steady_clock::time_point refusedUntil_{};
    int nextRefusalMilliseconds_;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::unique_ptr<platform::KeyComposition> composition_;
    xcb_gcontext_t field_ = 0;
    xcb_gcontext_t frame_ = 0;
    xcb_gcontext_t mark_ = 0;
};

}  // namespace kestsss::guard
