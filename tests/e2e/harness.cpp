/*
 * Runs a screen saver program against a private X server for end-to-end tests and judges what it
 * draws from screen captures. A run owns the server, a scratch directory and at most one saver
 * process. The server comes up with the run, while the process exists only after a start call,
 * which must come before signalling it. Waiting helpers poll windows or captures until a condition
 * holds or time runs out, and the free functions build on them to check pixels, movement, keyboard
 * grabs and child processes.
 */
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>

namespace kestsss::e2e {

SaverRun::SaverRun(ScreenSize size, const std::vector<ScreenSize>& otherScreens, bool composite)
    : server_(std::make_unique<XServer>(size, scratch_.File("xvfb.log"), otherScreens, composite)) {
}

// Evidence is kept only when the current test has already failed. The capture works here because
// members are destroyed after this body, so the server object still exists.
SaverRun::~SaverRun() {
    if (!::testing::Test::HasFailure()) {
        return;
    }
    scratch_.Keep();
    server_->Capture().Save(scratch_.File("last-screen.ppm"));
    std::cerr << "The run's files, its last screen and the program's output are kept in "
              << scratch_.Path() << "\n";
    if (saver_) {
        std::cerr << "The program's stderr:\n" << saver_->ErrorOutput() << "\n";
    }
}

void SaverRun::WriteStoredPassword(const std::string& encoded) const {
    // The section is appended to whatever the file holds, and a file that cannot be read counts as
    // empty. A second call adds a second section instead of replacing the first.
    const std::filesystem::path settings = WindowsDir() / "control.ini";
    WriteWholeFile(settings, ReadWholeFile(settings).value_or("") +
                                 "[ScreenSaver]\r\nPassword=" + encoded + "\r\n");
}

SaverProcess& SaverRun::Start(const std::vector<std::string>& arguments, bool display) {
    return StartWithDisplay(arguments,
                            display ? std::optional(server_->DisplayName()) : std::nullopt);
}

SaverProcess& SaverRun::StartWithDisplay(const std::vector<std::string>& arguments,
                                         const std::optional<std::string>& display) {
    SaverEnvironment environment;
    environment.display = display;
    environment.windowsDir = WindowsDir();
    environment.diskAudioFile = AudioFile();
    environment.workingDirectory = scratch_.Path();
    environment.runtimeDir = scratch_.File("runtime");
    // An existing directory is not an error here, so a run can start the program more than once.
    std::filesystem::create_directory(environment.runtimeDir);
    std::filesystem::permissions(environment.runtimeDir, std::filesystem::perms::owner_all);
    environment.variables = variables_;
    // A further start destroys the previous process object, so references returned earlier become
    // dangling.
    saver_ = std::make_unique<SaverProcess>(arguments, environment, scratch_.File("saver.out"),
                                            scratch_.File("saver.err"));
    return *saver_;
}

std::optional<TopLevelWindow> SaverRun::SaverWindow() const {
    const std::vector<TopLevelWindow> windows = server_->ShownWindowsNamed(SaverWindowName);
    if (windows.empty()) {
        return std::nullopt;
    }
    return windows.front();
}

bool SaverRun::WaitUntilShown() {
    return WaitUntil(
        [this] {
            const auto window = SaverWindow();
            return window && window->geometry == server_->Screen();
        },
        StartTimeout);
}

bool SaverRun::WaitUntilRunning() {
    return WaitUntilShown() && FaceSeenMoving(*this, 30ms, StartTimeout);
}

Screenshot SaverRun::WaitForScreen(const std::function<bool(const Screenshot&)>& condition,
                                   std::chrono::milliseconds timeout) {
    // Holds the newest capture even when the condition was never met, so after a timeout the
    // caller gets a screen that failed it and must check again.
    std::optional<Screenshot> last;
    WaitUntil(
        [&] {
            last = server_->Capture();
            return condition(*last);
        },
        timeout);
    return *last;
}

std::optional<ExitStatus> SaverRun::EndBy(int signal, std::chrono::milliseconds timeout) {
    saver_->Signal(signal);
    return saver_->WaitForExit(timeout);
}

namespace {

// For a 100 by 80 area at 0,0 and depth 10, the inner box is 80 by 60 at 10,10: the point 5,40 is
// near an edge, 50,40 is not.
bool NearAnEdge(const Box& area, int x, int y, int depth) {
    const Box inner{area.left + depth, area.top + depth, area.width - 2 * depth,
                    area.height - 2 * depth};
    return area.Contains(x, y) && !inner.Contains(x, y);
}

}  // namespace

int MismatchesOutsideFace(const Screenshot& shot, const std::function<Rgb(int, int)>& expected) {
    const std::optional<Box> strokes = shot.FaceStrokes();
    const Box face = strokes ? PossiblePictureBox(*strokes, FaceWidth, FaceHeight) : Box{};
    const Box& area = shot.Area();
    const auto faceMayShow = [&](int x, int y) {
        if (strokes) {
            return face.Contains(x, y);
        }
        // With no strokes to locate the face, only black pixels in the border band are excused; a
        // black pixel further in still counts unless black is expected there.
        return shot.At(x, y) == Black && NearAnEdge(area, x, y, FaceBlankBorder);
    };
    int mismatches = 0;
    for (int y = area.top; y < area.Bottom(); ++y) {
        for (int x = area.left; x < area.Right(); ++x) {
            mismatches += !faceMayShow(x, y) && !(shot.At(x, y) == expected(x, y)) ? 1 : 0;
        }
    }
    return mismatches;
}

void StartLockedRun(SaverRun& run) {
    run.Start();
    // A failed assertion returns from this function only, so the caller carries on unless it
    // checks for a fatal failure.
    ASSERT_TRUE(run.WaitUntilRunning()) << "the saver does not run";
    ASSERT_TRUE(WaitUntil([&] { return run.X().KeyboardGrabbedElsewhere(); }, 3s));
}

std::vector<pid_t> ChildPids(pid_t parent) {
    // If the parent is gone the file does not open, and the failed stream yields an empty list.
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                       "/children");
    return {std::istream_iterator<pid_t>(list), std::istream_iterator<pid_t>()};
}

std::optional<pid_t> SaverOf(pid_t guard) {
    const std::vector<pid_t> children = ChildPids(guard);
    if (children.empty()) {
        return std::nullopt;
    }
    return children.front();
}

bool DesktopSaverComesOn(const XServer& server, std::chrono::milliseconds idle) {
    // Restarting the idle count first keeps earlier idle time from bringing the saver on too soon.
    server.ResetIdleTime();
    return WaitUntil([&] { return server.ScreenSaverShowing(); }, idle);
}

bool FaceSeenMoving(SaverRun& run, std::chrono::milliseconds apart,
                    std::chrono::milliseconds timeout) {
    std::optional<Box> before = run.X().Capture().FaceStrokes();
    return WaitUntil(
        [&] {
            const std::optional<Box> now = run.X().Capture().FaceStrokes();
            const bool moved = before && now && *before != *now;
            // Each poll compares with the one before it, not with the first. A capture without
            // strokes clears the comparison, so two successive sightings at different boxes are
            // needed.
            before = now;
            return moved;
        },
        timeout, apart);
}

}  // namespace kestsss::e2e
