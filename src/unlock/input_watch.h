// The input watch: decides for every click, key and pointer movement that reaches the saver
// window whether it is ignored, ends the run or opens the password prompt. Every setting it
// needs is read afresh at each event.
#pragma once

#include <cstdint>

#include "common/end_run.h"

class QWidget;

namespace kestsss {

struct SettingRow;

// What the watch keeps between pointer-movement events. (0, 0) as the reference point means
// there is none: the next movement event records one instead of being compared.
struct InputWatchState {
    std::int16_t PointerMoveCount = 0;  // movement events handled since start or the last prompt
    std::int16_t ReferenceX = 0;        // saver-window pixels
    std::int16_t ReferenceY = 0;
};

// The one instance, living for the whole program; 0 at its start.
InputWatchState& InputWatch();

// When the counter goes above the cap it starts again at MoveCountRestart, not at 0 or 1, so
// that movement keeps opening the prompt in long runs.
inline constexpr std::int16_t MoveCountCap = 100;
inline constexpr std::int16_t MoveCountRestart = 5;
// Movement opens the prompt only once more events than this have been counted.
inline constexpr std::int16_t MovesBeforePrompt = 2;

// A click, a mouse button going down or a key on the saver window. `ignoreFlag` is the flag
// that makes this kind of input ignored: setting::IgnoreMouse or setting::IgnoreKeyboard. Ends
// the run of `saverWindow`, whose elements are `run`, (and the program) or opens the password
// prompt over it, unless ignored.
void ReactToInput(QWidget& saverWindow, const SaverRunElements& run, const SettingRow& ignoreFlag);

// The pointer moved to (x, y), in pixels from the saver window's top-left corner.
void ReactToPointerMove(QWidget& saverWindow, const SaverRunElements& run, double x, double y);

// Opens a fresh password prompt over `saverWindow`, shows and activates it, and returns while
// it stays open. A correct password there ends the run of `run`.
void OpenPasswordPrompt(QWidget& saverWindow, const SaverRunElements& run);

// The keyboard and the pointer could not be had at the start of the run (another program
// holds one of them or both: `keyboard`, `pointer`): a protected run ends, saying why on
// standard error and, when logging is on, in the log, since it would otherwise go on
// unlocked; an unprotected one goes on and says so on standard error. Each message names
// what was held.
void ReactToRefusedGrab(const SaverRunElements& run, bool keyboard = true, bool pointer = true);
inline constexpr char RefusedGrabLogMessage[] =
    "Kest's Screen Saver - Keyboard and mouse held by another program";
inline constexpr char RefusedKeyboardLogMessage[] =
    "Kest's Screen Saver - Keyboard held by another program";
inline constexpr char RefusedMouseLogMessage[] =
    "Kest's Screen Saver - Mouse held by another program";

}  // namespace kestsss
