// The help routines under test: the help driver (a window of its own that calls them) on an
// X server of its own, started from a program directory of the test's choice, and the help
// viewer it starts, looked at from outside: its process, its window and what it shows.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/scratch_dir.h"
#include "e2e/screen_text.h"
#include "e2e/x_server.h"
#include "e2e/xdotool.h"

namespace kestsss::e2e {

inline constexpr char ProgramHelpTitle[] = "Kest's Screen Saver Help";
inline constexpr char InstructionsTitle[] = "How to Use Help";
inline constexpr char HelpMessageTitle[] = "Help";
inline constexpr char DriverTitle[] = "Help Driver";

// Where the help files lie: all of them, or only the viewer's instructions, beside the
// program; or an installed program in PREFIX/bin with its files in PREFIX/share/kestsss.
enum class HelpFiles { All, InstructionsOnly, Installed };

class HelpRun {
  public:
    // The driver run from the build directory, next to the help files the build made.
    HelpRun();
    // The driver copied into `directory` (a path under the scratch directory) with `files`.
    HelpRun(const std::string& directory, HelpFiles files);
    ~HelpRun();
    HelpRun(const HelpRun&) = delete;
    HelpRun& operator=(const HelpRun&) = delete;

    XServer& X() { return *server_; }
    ScratchDir& Scratch() { return scratch_; }
    Xdotool Input() const { return Xdotool(server_->DisplayName()); }
    const std::filesystem::path& ProgramDirectory() const { return programDirectory_; }

    // Makes the viewer's cache directory impossible to create (a file stands where it would
    // go), so that the viewer fails after it has started. Before Start.
    void SpoilViewerCache() const;
    // Starts the driver and waits until it reads commands.
    void Start();
    // Hands the driver a command and waits until it has run; whether it did in time.
    bool Run(const std::string& command);
    // Hands over a command without waiting (one that stays in a message box).
    void Send(const std::string& command);
    // Waits for the driver's answer to the last command sent.
    bool WaitForDone(std::chrono::milliseconds timeout);

    pid_t DriverPid() const { return driver_->Pid(); }
    void KillDriver() const { driver_->Signal(SIGKILL); }
    // The help viewer's process id as the help routines know it; 0 when none runs.
    pid_t ReportedViewerPid();
    // The driver's child processes, zombies included.
    std::vector<ProcessEntry> DriverChildren() const;

    // The viewable top-level window of that name.
    std::optional<TopLevelWindow> Window(const std::string& name) const;
    std::optional<TopLevelWindow> WaitForWindow(const std::string& name);
    // Asks a window to close, as a window manager's close button does.
    void AskToClose(const TopLevelWindow& window) const;

    // The words that `area` of the screen shows, read by OCR, blanks and line ends as one
    // blank each.
    std::string ReadText(const Box& area);
    // Waits until `area` shows `text`; the last words read either way.
    std::string WaitForText(const Box& area, const std::string& text);

  private:
    void CopyProgram(HelpFiles files, const std::filesystem::path& helpDirectory) const;

    ScratchDir scratch_;
    std::unique_ptr<XServer> server_;
    std::filesystem::path programDirectory_;
    std::unique_ptr<ChildProcess> driver_;
    int commandPipe_ = -1;
    int commandsSent_ = 0;
    int shots_ = 0;
};

// Where the viewer shows its page: the right part of its window, beside the panes.
Box PageArea(const TopLevelWindow& viewer);

}  // namespace kestsss::e2e
