/*
 * Drives the setup dialog through X input and judges it by what the screen shows. Opening setup
 * writes settings, starts the program and keeps the dialog's window in dialog_, which the setup
 * clicks and the status panel check then use, so a test has to wait for the dialog before either.
 * Waiting goes by polling: a window by its title, the viewer's page by reading text from captures.
 * Results come back as optionals, bools or the words seen, and the test decides what they mean.
 */
#include "e2e/setup_run.h"

#include <algorithm>

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xlib.h>

namespace kestsss::e2e {
namespace {

// Bounds for waits that only a fault makes long: the viewer's start (it builds its search
// index first) and a page turning up.
constexpr auto ViewerTimeout = 20s;
constexpr auto PageTimeout = 15s;

// The menu bar's height is what the window has beyond the 400 pixels of client area: at a height
// of 420 it is 20, and the panel starts 397 below the window's top.
Box StatusPanel(const TopLevelWindow& dialog) {
    const int menu = dialog.geometry.height - SetupClientHeight;
    return Box{dialog.geometry.left + 2, dialog.geometry.top + menu + 377, 596, 21};
}

// Where the viewer shows its page: the right part of its window, beside the panes.
Box ViewerPage(const TopLevelWindow& viewer) {
    const Box& frame = viewer.geometry;
    // Multiplied before the integer division, since 11 / 20 alone would be 0. A width of 1000 puts
    // the page 550 from the left and leaves it 450 wide.
    const int left = frame.left + frame.width * 11 / 20;
    return Box{left, frame.top, frame.Right() - left, frame.height};
}

}  // namespace

Settings EarlierSave() {
    return {{"Speed", "5"},     {"Method", "Bounce"},  {"Mute", "True"},
            {"Time4Pic2", "0"}, {"Sensitivity", "20"}, {"Keep Log", "False"}};
}

void SetupRunTest::OpenSetup(const Settings& settings) {
    run_.Write(settings);
    StartSetup();
    WaitForSetup();
}

// The variables are set before the start because a process gets its environment when it starts.
void SetupRunTest::StartSetup(const std::vector<std::string>& arguments) {
    // The viewer's cache and settings stay in the test's own files.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        run_.SetVariable(variable, run_.Scratch().File(variable).string());
    }
    run_.Start(arguments);
}

void SetupRunTest::WaitForSetup() {
    const auto dialog = WaitForWindow(SetupCaption);
    ASSERT_TRUE(dialog) << "no setup dialog";
    // A copy from this moment: a dialog that moves or changes size later needs another wait, or
    // clicks land by the old geometry.
    dialog_ = *dialog;
}

std::optional<TopLevelWindow> SetupRunTest::Shown(const std::string& name) {
    return run_.X().ShownWindowNamed(name);
}

std::optional<TopLevelWindow> SetupRunTest::WaitForWindow(const std::string& name) {
    std::optional<TopLevelWindow> found;
    // The result of the wait can be dropped, because `found` stays empty when time runs out.
    WaitUntil([&] { return (found = Shown(name)).has_value(); }, StartTimeout);
    return found;
}

bool SetupRunTest::WaitUntilGone(const std::string& name) {
    return WaitUntil([&] { return !Shown(name); }, StartTimeout);
}

bool SetupRunTest::ClickIn(const TopLevelWindow& window, Point point) {
    // Without a window manager no click raises a window over the help viewer: the test does.
    XRaiseWindow(run_.X().Connection(), window.id);
    XSync(run_.X().Connection(), False);
    return run_.Input().MouseMove(window.geometry.left + point.x, window.geometry.top + point.y) &&
           run_.Input().Click();
}

bool SetupRunTest::ClickInSetup(Point point) {
    // With a menu bar of 20 pixels, Okay at y 352 is clicked at 372 in the window.
    return ClickIn(dialog_, {point.x, point.y + dialog_.geometry.height - SetupClientHeight});
}

bool SetupRunTest::KeysTo(const TopLevelWindow& window, const std::string& keys) {
    XSetInputFocus(run_.X().Connection(), window.id, RevertToParent, CurrentTime);
    // XSync returns once the server has handled the focus request, so the keys that follow do not
    // go to the window focused before.
    XSync(run_.X().Connection(), False);
    return run_.Input().Key(keys);
}

void SetupRunTest::RequestClose(const TopLevelWindow& window) {
    run_.X().SendCloseRequest(window.id);
}

bool SetupRunTest::TypeTo(const TopLevelWindow& window, const std::string& text) {
    XSetInputFocus(run_.X().Connection(), window.id, RevertToParent, CurrentTime);
    XSync(run_.X().Connection(), False);
    return run_.Input().Type(text);
}

bool SetupRunTest::WaitForFocusOn(const TopLevelWindow& window) {
    return WaitUntil(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(run_.X().Connection(), &focus, &revert);
            // Only the window itself counts; focus on a child window of it does not.
            return focus == window.id;
        },
        2s);
}

bool SetupRunTest::SetupAnswersPointer(std::chrono::milliseconds timeout) {
    const Box panel = StatusPanel(dialog_);
    // Two controls with status texts of different lengths.
    const int menu = dialog_.geometry.height - SetupClientHeight;
    const auto moveTo = [&](Point point) {
        return run_.Input().MouseMove(dialog_.geometry.left + point.x,
                                      dialog_.geometry.top + menu + point.y);
    };
    if (!moveTo(place::Okay)) {
        return false;
    }
    // Gives the text for Okay time to appear, so that its late drawing is not taken for the answer
    // to the second move.
    std::this_thread::sleep_for(100ms);
    const Screenshot before = run_.X().Capture(panel);
    return moveTo(place::About) &&
           WaitUntil([&] { return !(run_.X().Capture(panel) == before); }, timeout);
}

void SetupRunTest::ExpectSetupGivenBack(const std::string& after) {
    SCOPED_TRACE("after " + after);
    EXPECT_TRUE(WaitForFocusOn(dialog_)) << "setup has not got the focus";
    EXPECT_TRUE(SetupAnswersPointer(3s)) << "setup is not enabled";
}

std::optional<ProcessEntry> SetupRunTest::Viewer() {
    const auto children = ChildrenOf(run_.Saver().Pid());
    const auto viewer =
        std::find_if(children.begin(), children.end(),
                     [](const ProcessEntry& child) { return child.name == "assistant"; });
    // The entry is copied out, as the list it was found in ends with this call.
    return viewer == children.end() ? std::nullopt : std::optional(*viewer);
}

std::string SetupRunTest::WaitForHelpPage(const std::string& heading) {
    // Reading only the page keeps a heading listed in the panes from passing for the page itself.
    return WaitForViewerText(HelpViewerTitle, ViewerPage, heading);
}

std::string SetupRunTest::WaitForHelpWindowText(const std::string& title, const std::string& text) {
    return WaitForViewerText(
        title, [](const TopLevelWindow& viewer) { return viewer.geometry; }, text);
}

std::string SetupRunTest::WaitForViewerText(const std::string& title,
                                            Box (*area)(const TopLevelWindow&),
                                            const std::string& text) {
    std::optional<TopLevelWindow> viewer;
    WaitUntil([&] { return (viewer = Shown(title)).has_value(); }, ViewerTimeout);
    if (!viewer) {
        ADD_FAILURE() << "no help viewer window titled " << title;
        return "";
    }
    std::string seen;
    // On a timeout `seen` still holds the last reading, which the caller can print.
    WaitUntil([&] { return (seen = ReadText(area(*viewer))).find(text) != seen.npos; }, PageTimeout,
              300ms);
    return seen;
}

void SetupRunTest::ExpectProgramEnded() {
    const auto status = run_.Saver().WaitForExit(StartTimeout);
    // Fatal, because the status is dereferenced next.
    ASSERT_TRUE(status) << "the program goes on";
    EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
}

std::string SetupRunTest::ReadText(const Box& area, int scale) {
    // Counting up first gives each reading its own file: shot-1, then shot-2.
    return ReadScreenText(run_.X(), area, run_.Scratch().File("shot-" + std::to_string(++shots_)),
                          scale);
}

}  // namespace kestsss::e2e
