// The built kestsss program, started the way a desktop starts it, with the test's display,
// Windows directory and disk audio file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.h"

namespace kestsss::e2e {

struct SaverEnvironment {
    std::optional<std::string> display;   // DISPLAY; not set at all when empty
    std::filesystem::path windowsDir;     // KESTSSS_WINDIR
    std::filesystem::path diskAudioFile;  // where SDL's disk driver writes what plays
    std::filesystem::path workingDirectory;
    std::filesystem::path runtimeDir;  // XDG_RUNTIME_DIR, a directory of mode 0700
    // Further variables as NAME=VALUE, each in place of the test's own of that name; a NAME
    // alone leaves the test's own out.
    std::vector<std::string> variables;
};

class SaverProcess {
  public:
    // Starts the program with `arguments` (after its own name); stdout and stderr go to
    // files of their own.
    SaverProcess(const std::vector<std::string>& arguments, const SaverEnvironment& environment,
                 const std::filesystem::path& outputFile, const std::filesystem::path& errorFile);

    pid_t Pid() const { return child_.Pid(); }
    void Signal(int signal) const { child_.Signal(signal); }
    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout) {
        return child_.WaitForExit(timeout);
    }
    bool Running() { return child_.Running(); }
    // What the program has written to stderr so far.
    std::string ErrorOutput() const;

  private:
    std::filesystem::path errorFile_;
    ChildProcess child_;
};

}  // namespace kestsss::e2e
