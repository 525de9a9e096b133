// The programs of a host (XScreenSaver, mate-screensaver) run as a user of their own, as on a
// desktop: XScreenSaver starts no display mode as root. As root the test makes that user on
// first use (no home, no login) and gives it the test's directory; run as another user, the
// programs run as that user. Every process the session starts (each carries a variable of its
// own, or descends from one that does) ends with it, also when the test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/child_process.h"

namespace kestsss::e2e {

class HostUserSession {
  public:
    // `directory` (the test's own) becomes the user's, and `home`, made in it, its home.
    explicit HostUserSession(const std::filesystem::path& directory);
    ~HostUserSession();
    HostUserSession(const HostUserSession&) = delete;
    HostUserSession& operator=(const HostUserSession&) = delete;

    // Why the session cannot run here; empty when it can.
    const std::string& Trouble() const { return trouble_; }
    const std::filesystem::path& Home() const { return home_; }

    // Starts `arguments` as the user with only `environment` (NAME=VALUE) and HOME; its
    // output goes to `log`. Once: the session's program.
    void Start(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::filesystem::path& log);
    // Runs `arguments` as the user, with the same environment, to its end.
    std::optional<ExitStatus> Run(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment,
                                  std::chrono::milliseconds timeout) const;
    // Whether the session's program still runs.
    bool Running() const;

    // The live processes of the session, its program's descendants included.
    std::vector<pid_t> Processes() const;
    // Those of them whose command line starts with `program`.
    std::vector<pid_t> ProcessesOf(const std::string& program) const;

    // Files written into the directory for the user: its own afterwards.
    void GiveToUser(const std::filesystem::path& file) const;

  private:
    ChildOptions AsUser(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) const;

    std::filesystem::path home_;
    std::string mark_;
    std::optional<uid_t> uid_;
    std::optional<gid_t> gid_;
    std::string trouble_;
    std::unique_ptr<ChildProcess> program_;
};

}  // namespace kestsss::e2e
