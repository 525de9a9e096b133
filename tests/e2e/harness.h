// What every end-to-end test uses: an X server of its own, the test's own Windows directory
// and files, the saver program started in them, input through xdotool, and waiting for a
// condition with a deadline instead of sleeping.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/bitmap_file.h"
#include "e2e/child_process.h"
#include "e2e/saver_process.h"
#include "e2e/scratch_dir.h"
#include "e2e/screenshot.h"
#include "e2e/x_server.h"
#include "e2e/xdotool.h"
#include "support/disk_audio.h"

namespace kestsss::e2e {

using namespace std::chrono_literals;

inline constexpr char SaverWindowName[] = "Kest's Screen Saver I";
// The desktop's encoding of the password "abc".
inline constexpr char EncodedAbc[] = "kiC";
// The size of the built-in pictures.
inline constexpr int FaceWidth = 100;
inline constexpr int FaceHeight = 125;
// The widest band of black around the strokes of either built-in face: the second face's chin.
inline constexpr int FaceBlankBorder = 20;
// Bounds for waits that only a fault makes long: the start of the program on a busy machine,
// and its end after a signal.
inline constexpr auto StartTimeout = 15s;
inline constexpr auto EndTimeout = 2s;

// Checks `condition` every `interval` until it holds or `timeout` has passed; whether it held.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                      std::chrono::milliseconds interval = 20ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// One saver run under test: its X server, its files and, once started, the program. When
// the test has failed, the run keeps its files and a last screenshot and tells where.
class SaverRun {
  public:
    // `otherScreens`: X screens of the display besides the default one (":N.1", ...);
    // `composite`: whether the server has the Composite extension.
    explicit SaverRun(ScreenSize size = {}, const std::vector<ScreenSize>& otherScreens = {},
                      bool composite = true);
    ~SaverRun();
    SaverRun(const SaverRun&) = delete;
    SaverRun& operator=(const SaverRun&) = delete;

    XServer& X() { return *server_; }
    ScratchDir& Scratch() { return scratch_; }
    std::filesystem::path WindowsDir() const { return scratch_.WindowsDir(); }
    std::filesystem::path DefaultLogFile() const { return WindowsDir() / DefaultLogName; }
    std::filesystem::path AudioFile() const { return scratch_.File("audio.raw"); }
    Xdotool Input() const { return Xdotool(server_->DisplayName()); }

    void Write(const Settings& settings) const { WriteSettings(WindowsDir(), settings); }
    // Adds the desktop's stored password, in its encoded form, to the settings written.
    void WriteStoredPassword(const std::string& encoded) const;
    // Sets `name` to `value` for every start from now on.
    void SetVariable(const std::string& name, const std::string& value) {
        variables_.push_back(name + "=" + value);
    }
    // Leaves `name` unset for every start from now on.
    void UnsetVariable(const std::string& name) { variables_.push_back(name); }

    // Starts the program on this run's display; `display` false leaves DISPLAY unset.
    SaverProcess& Start(const std::vector<std::string>& arguments = {"/s"}, bool display = true);
    // Starts the program with DISPLAY set to `display`, or unset.
    SaverProcess& StartWithDisplay(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& display);
    SaverProcess& Saver() { return *saver_; }

    // The lowest of the run's windows, which all bear the saver's name, if it is on the
    // screen: the one over the whole root window, at the root also under a guard.
    std::optional<TopLevelWindow> SaverWindow() const;
    // Waits until the saver's window is mapped over the whole screen.
    bool WaitUntilShown();
    // Waits until the window is shown and the built-in face moves: the start is over and
    // the program handles its events, signals included.
    bool WaitUntilRunning();
    // Waits until a screenshot satisfies `condition`; the last screenshot taken either way.
    Screenshot WaitForScreen(const std::function<bool(const Screenshot&)>& condition,
                             std::chrono::milliseconds timeout);
    // Sends `signal` and waits for the end; nothing when the program is still running then.
    std::optional<ExitStatus> EndBy(int signal, std::chrono::milliseconds timeout = EndTimeout);

    // What the run's output has played so far, written at `rate`.
    test::DiskAudio Audio(int rate = test::DiskAudioRate) const {
        return test::MeasureDiskAudio(AudioFile(), 64, rate);
    }

  private:
    ScratchDir scratch_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<SaverProcess> saver_;
    std::vector<std::string> variables_;
};

// Starts `run` and waits until the saver runs and holds the keyboard: a locked run under way.
// A start that does not get there is a fatal failure of the test.
void StartLockedRun(SaverRun& run);

// The children of process `parent` as the kernel lists them for its main thread (quick to
// read, for a watch that must not miss a child of a few milliseconds), and the first of them:
// a guard's saver that runs now.
std::vector<pid_t> ChildPids(pid_t parent);
std::optional<pid_t> SaverOf(pid_t guard);

// A desktop's screen-saver timeout short enough to see the X server's saver come on, and an
// idle time well past it.
inline constexpr int ShortDesktopTimeout = 1;
inline constexpr auto IdlePastTimeout = 2s;

// Whether the X server's own screen saver comes on within `idle` of the idle time starting
// over now. With a timeout shorter than `idle` it does, unless a client holds it off.
bool DesktopSaverComesOn(const XServer& server, std::chrono::milliseconds idle);

// The pixels of `shot` outside every place the face's picture can stand whose colour is not
// `expected(x, y)`. With none of its strokes on the screen, the face may still stand just
// inside an edge with only its black border showing: black along the edges, no deeper than
// that border, then counts as the face.
int MismatchesOutsideFace(const Screenshot& shot, const std::function<Rgb(int, int)>& expected);

// The face's stroke box in two screenshots taken `apart` from each other, until they differ:
// whether the face was seen moving within `timeout`.
bool FaceSeenMoving(SaverRun& run, std::chrono::milliseconds apart,
                    std::chrono::milliseconds timeout);

}  // namespace kestsss::e2e
