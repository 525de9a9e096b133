// A Wayland desktop of the test's own: sway on its headless backend, with the Xwayland it
// starts for X clients. As root it runs as a user of its own (sway refuses to run as root).
// Every process it brings (sway, Xwayland) ends with it, also when the test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "e2e/child_process.h"

namespace kestsss::e2e {

class SwaySession {
  public:
    // Starts sway; its output goes to `logFile`.
    explicit SwaySession(const std::filesystem::path& logFile);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Why sway does not run here; empty once it does.
    const std::string& Trouble() const { return trouble_; }

    // The DISPLAY of its Xwayland, open to this process's user; nothing when Xwayland does
    // not start within `timeout`.
    std::optional<std::string> XwaylandDisplay(std::chrono::milliseconds timeout);

    // Runs `script` (a file, started with no arguments) inside the session, as its user with
    // its environment; whether sway took the command.
    bool Exec(const std::filesystem::path& script) const;

    // The session's own directory (XDG_RUNTIME_DIR), open to both users, and the name of its
    // Wayland socket there (WAYLAND_DISPLAY).
    const std::filesystem::path& RuntimeDir() const { return runtimeDir_; }
    static constexpr char WaylandDisplay[] = "wayland-1";

  private:
    bool Start(const std::filesystem::path& logFile);

    std::filesystem::path runtimeDir_;
    std::filesystem::path ipcSocket_;
    std::unique_ptr<ChildProcess> process_;
    pid_t sway_ = -1;
    pid_t xwayland_ = -1;
    std::optional<std::string> display_;
    std::string trouble_;
};

// Writes an executable shell script of `body` to `file`.
void WriteScript(const std::filesystem::path& file, const std::string& body);

}  // namespace kestsss::e2e
