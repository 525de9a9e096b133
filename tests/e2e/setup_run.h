// A setup run under test: the built program's setup dialog on an X server of its own, with
// the ways a user reaches its child windows and its help, and the places of the controls
// the tests click. The help viewer it starts is found among the program's child processes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/harness.h"
#include "e2e/screen_text.h"

namespace kestsss::e2e {

inline constexpr char SetupCaption[] = "Kest's Screen Saver I v1.01";
inline constexpr char ChangePasswordCaption[] = "Change Password";
inline constexpr char LogOptionsCaption[] = "Log options";
inline constexpr char AboutCaption[] = "About";
inline constexpr char HelpViewerTitle[] = "Kest's Screen Saver Help";
inline constexpr int SetupClientHeight = 400;

struct Point {
    int x = 0;
    int y = 0;
};

// Points inside controls, in the client area of their window (pixels).
namespace place {
inline constexpr Point Okay{100, 352};
inline constexpr Point Cancel{300, 352};
inline constexpr Point About{500, 352};
inline constexpr Point UsePassword{372, 280};  // near the box's left edge
inline constexpr Point ChangePassword{424, 308};
inline constexpr Point KeepLog{500, 280};
inline constexpr Point LogOptions{544, 308};
}  // namespace place

// Settings of an earlier save, so that setup opens without the first-run message, and a
// saver run started from them waits silently at the edges.
Settings EarlierSave();

class SetupRunTest : public ::testing::Test {
  protected:
    // Writes `settings` and starts setup; fails the test unless the dialog shows.
    void OpenSetup(const Settings& settings = EarlierSave());
    // Starts the program with `arguments`, the help viewer's files among the test's own.
    void StartSetup(const std::vector<std::string>& arguments = {"/c"});
    // Waits for the setup dialog; fails the test unless it shows.
    void WaitForSetup();
    const TopLevelWindow& Dialog() const { return dialog_; }

    std::optional<TopLevelWindow> Shown(const std::string& name);
    std::optional<TopLevelWindow> WaitForWindow(const std::string& name);
    bool WaitUntilGone(const std::string& name);

    // A click at `point` of a window's client area, raised first as a window manager raises
    // a window clicked; setup's client area lies below its menu bar.
    bool ClickIn(const TopLevelWindow& window, Point point);
    bool ClickInSetup(Point point);
    // The keyboard to `window` (no window manager gives it), then `keys`.
    bool KeysTo(const TopLevelWindow& window, const std::string& keys);
    // What a window manager sends for its close button: WM_DELETE_WINDOW of WM_PROTOCOLS.
    void RequestClose(const TopLevelWindow& window);
    // The keyboard to `window`, then `text` typed.
    bool TypeTo(const TopLevelWindow& window, const std::string& text);
    // Whether the keyboard focus is on `window`, within a moment.
    bool WaitForFocusOn(const TopLevelWindow& window);
    // Whether setup's controls answer the pointer: moved from one control to another, the
    // status panel changes within `timeout`. A disabled dialog does not answer.
    bool SetupAnswersPointer(std::chrono::milliseconds timeout);
    // Setup enabled and focused: a child window gave it back.
    void ExpectSetupGivenBack(const std::string& after);

    // The help viewer the program started, if one runs.
    std::optional<ProcessEntry> Viewer();
    // Waits for the viewer's window and for its page to show `heading`; the words seen.
    std::string WaitForHelpPage(const std::string& heading);
    // Waits for a viewer's window titled `title` to show `text` anywhere; the words seen.
    std::string WaitForHelpWindowText(const std::string& title, const std::string& text);
    // Waits for the program's end with status 0.
    void ExpectProgramEnded();

    std::string ReadText(const Box& area, int scale = 1);

    SaverRun run_;

  private:
    std::string WaitForViewerText(const std::string& title, Box (*area)(const TopLevelWindow&),
                                  const std::string& text);

    TopLevelWindow dialog_;
    int shots_ = 0;
};

}  // namespace kestsss::e2e
