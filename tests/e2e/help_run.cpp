/*
 * Starts the help driver as a child process on a private X server, sends it commands through a
 * pipe and judges the results from its output file, its child processes and OCR of the screen.
 * Start has to come before a command is sent: it creates the pipe, the environment and the driver.
 * A sent command raises a counter, and its answer has arrived once the output file holds as many
 * answers as that counter. The waits for windows and text poll with a deadline and return what
 * they saw last, so callers must check the result.
 */
#include "e2e/help_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include "e2e/harness.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xlib.h>

namespace kestsss::e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Bounds for waits that only a fault makes long: the viewer's start on a busy machine (it
// builds its search index on first start), a command, and a page turning up on the screen.
constexpr auto ViewerTimeout = 20s;
constexpr auto CommandTimeout = 20s;
constexpr auto TextTimeout = 15s;

// Start passes these names to InheritedEnvironment and then sets seven of the nine to the run's
// own values. WAYLAND_DISPLAY and QT_QPA_PLATFORM get none, since either could turn Qt away from
// the run's X server.
const std::vector<std::string> OwnVariables{
    "DISPLAY",         "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KESTSSS_WINDIR",  "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",  "XDG_RUNTIME_DIR",
};

// The help files the build writes next to the program.
const std::vector<std::string> ProgramHelpFiles{"KESTS_SS.HLP", "kestsss-help.qch"};
const std::vector<std::string> InstructionsFiles{"HOWTOUSE.HLP", "viewer-help.qch"};

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

HelpRun::HelpRun()
    : server_(std::make_unique<XServer>(ScreenSize{1024, 768}, scratch_.File("xvfb.log"))),
      programDirectory_(fs::path(HELP_DRIVER_BINARY).parent_path()) {}

// For "prefix" and Installed the driver goes to prefix/bin and the help files to
// prefix/share/kestsss; otherwise both share one directory.
HelpRun::HelpRun(const std::string& directory, HelpFiles files) : HelpRun() {
    const fs::path root = scratch_.Path() / directory;
    programDirectory_ = files == HelpFiles::Installed ? root / "bin" : root;
    CopyProgram(files, files == HelpFiles::Installed ? root / "share" / "kestsss" : root);
}

HelpRun::~HelpRun() {
    if (driver_ && driver_->Running()) {
        // The driver ends the viewer the way setup does at its end.
        Send("quit");
        driver_->WaitForExit(5s);
    }
    // A driver still alive sees end of file here and quits too, but that path does not call
    // CloseHelp, so the quit command has to come first.
    if (commandPipe_ >= 0) {
        close(commandPipe_);
    }
    if (::testing::Test::HasFailure()) {
        scratch_.Keep();
        server_->Capture().Save(scratch_.File("last-screen.ppm"));
        std::cerr << "The run's files and its last screen are kept in " << scratch_.Path() << "\n";
    }
}

void HelpRun::CopyProgram(HelpFiles files, const fs::path& helpDirectory) const {
    const fs::path built = fs::path(HELP_DRIVER_BINARY).parent_path();
    fs::create_directories(programDirectory_);
    fs::create_directories(helpDirectory);
    fs::copy_file(HELP_DRIVER_BINARY, programDirectory_ / "help_driver");
    std::vector<std::string> names = InstructionsFiles;
    if (files != HelpFiles::InstructionsOnly) {
        names.insert(names.end(), ProgramHelpFiles.begin(), ProgramHelpFiles.end());
    }
    for (const std::string& name : names) {
        fs::copy_file(built / name, helpDirectory / name);
    }
}

void HelpRun::SpoilViewerCache() const {
    // Start makes this path XDG_DATA_HOME, and no directory can be created below a regular file.
    WriteWholeFile(scratch_.File("data"), "");
}

void HelpRun::Start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    commandPipe_ = fds[1];
    const fs::path runtime = scratch_.File("runtime");
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ChildOptions options;
    // The driver reads its commands from the descriptor named by this argument, so the pipe's read
    // end must reach it as 3.
    options.arguments = {(programDirectory_ / "help_driver").string(), "3"};
    options.environment = InheritedEnvironment(OwnVariables);
    for (const std::string& variable :
         {"DISPLAY=" + server_->DisplayName(), "HOME=" + scratch_.File("home").string(),
          "XDG_DATA_HOME=" + scratch_.File("data").string(),
          "XDG_CONFIG_HOME=" + scratch_.WindowsDir().string(),
          "XDG_CACHE_HOME=" + scratch_.File("cache").string(),
          "KESTSSS_WINDIR=" + scratch_.WindowsDir().string(),
          "XDG_RUNTIME_DIR=" + runtime.string()}) {
        options.environment.push_back(variable);
    }
    options.outputFile = scratch_.File("driver.out");
    options.errorFile = scratch_.File("driver.err");
    options.workingDirectory = scratch_.Path();
    options.passedDescriptor = fds[0];
    driver_ = std::make_unique<ChildProcess>(options);
    // With this copy left open, writes could still succeed after the driver had died.
    close(fds[0]);
    const bool ready = WaitUntil(
        [this] {
            return ReadWholeFile(scratch_.File("driver.out")).value_or("").find("ready") !=
                   std::string::npos;
        },
        ViewerTimeout);
    ASSERT_TRUE(ready) << "the help driver did not start";
    ASSERT_TRUE(WaitForWindow(DriverTitle)) << "the help driver's window did not show";
}

void HelpRun::Send(const std::string& command) {
    const std::string line = command + "\n";
    if (write(commandPipe_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ADD_FAILURE() << "the help driver does not take commands";
    }
    ++commandsSent_;
}

// The driver answers each line, known or not, with one "done ", and its output accumulates. After
// "contents" and "pid" the file holds "done contents", "pid 4711" and "done pid": two matches for
// two commands.
bool HelpRun::WaitForDone(std::chrono::milliseconds timeout) {
    return WaitUntil(
        [this] {
            return CountOf(ReadWholeFile(scratch_.File("driver.out")).value_or(""), "done ") >=
                   commandsSent_;
        },
        timeout);
}

bool HelpRun::Run(const std::string& command) {
    Send(command);
    return WaitForDone(CommandTimeout);
}

pid_t HelpRun::ReportedViewerPid() {
    if (!Run("pid")) {
        return 0;
    }
    const std::string output = ReadWholeFile(scratch_.File("driver.out")).value_or("");
    // The last match is the newest report. The answer "done pid" does not match, because a line
    // end follows its "pid" instead of a blank.
    const auto at = output.rfind("pid ");
    return at == std::string::npos ? 0 : std::stoi(output.substr(at + 4));
}

std::vector<ProcessEntry> HelpRun::DriverChildren() const {
    return ChildrenOf(driver_->Pid());
}

std::optional<TopLevelWindow> HelpRun::Window(const std::string& name) const {
    for (const TopLevelWindow& window : server_->TopLevelWindows()) {
        if (window.name == name && window.viewable) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<TopLevelWindow> HelpRun::WaitForWindow(const std::string& name) {
    std::optional<TopLevelWindow> found;
    WaitUntil([&] { return (found = Window(name)).has_value(); }, ViewerTimeout);
    return found;
}

void HelpRun::AskToClose(const TopLevelWindow& window) const {
    server_->SendCloseRequest(window.id);
}

std::string HelpRun::ReadText(const Box& area) {
    return ReadScreenText(*server_, area, scratch_.File("shot-" + std::to_string(++shots_)));
}

std::string HelpRun::WaitForText(const Box& area, const std::string& text) {
    std::string seen;
    WaitUntil([&] { return (seen = ReadText(area)).find(text) != std::string::npos; }, TextTimeout,
              300ms);
    return seen;
}

// Cuts off the left 55 percent of the frame. For left 100 and width 800 the page starts at 100 +
// 800 * 11 / 20 = 540; multiplying first matters, as 11 / 20 alone is 0 in integers.
Box PageArea(const TopLevelWindow& viewer) {
    const Box& frame = viewer.geometry;
    const int left = frame.left + frame.width * 11 / 20;
    return Box{left, frame.top, frame.Right() - left, frame.height};
}

}  // namespace kestsss::e2e
