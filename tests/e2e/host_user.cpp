/*
 * Builds one command line for everything a session runs, switching user when the test is root, and
 * finds the resulting processes again to count or end them. The constructor settles the home, the
 * mark and the user ids before it probes through Run, because AsUser reads all three. Processes
 * joins two searches, by mark and by descent from program_, and both ProcessesOf and the
 * destructor rest on it. Callers check Trouble() before Start.
 */
#include "e2e/host_user.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "e2e/harness.h"
#include "e2e/process_table.h"

namespace kestsss::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char HostUser[] = "kestsss-host";
constexpr auto EndGrace = 3s;

// The copied entry's strings still point into getpwnam's static storage, which a later lookup may
// overwrite; only the numeric ids are read here.
std::optional<passwd> FindUser(const char* name) {
    const passwd* entry = getpwnam(name);
    return entry != nullptr ? std::optional(*entry) : std::nullopt;
}

std::optional<passwd> HostUserMadeIfMissing() {
    if (auto user = FindUser(HostUser)) {
        return user;
    }
    // A test beside this one may make it at the same moment: whoever wins, it is there.
    ChildOptions options;
    options.arguments = {"useradd",      "--system", "--no-create-home",  "--home-dir",
                         "/nonexistent", "--shell",  "/usr/sbin/nologin", HostUser};
    RunToEnd(options, 10s);
    return FindUser(HostUser);
}

// Also takes a single file: the iterator then fails into `ignored` and the loop has no rounds.
void GiveTree(const fs::path& top, uid_t uid, gid_t gid) {
    std::error_code ignored;
    if (chown(top.c_str(), uid, gid) != 0) {
        return;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top, ignored)) {
        // lchown changes a symbolic link itself; chown would change the file it points to.
        lchown(entry.path().c_str(), uid, gid);
    }
}

}  // namespace

HostUserSession::HostUserSession(const fs::path& directory) {
    static int sessions = 0;
    // The pid keeps test programs running side by side apart, the counter the sessions within one:
    // the second session of pid 4100 gets "4100-2".
    mark_ = "KESTSSS_E2E_HOST=" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    home_ = directory / "home";
    fs::create_directories(home_);
    if (geteuid() == 0) {
        const std::optional<passwd> user = HostUserMadeIfMissing();
        if (!user) {
            trouble_ =
                std::string("no user ") + HostUser + " to run the host as, and useradd failed";
            return;
        }
        // From here on AsUser goes through runuser; without these ids programs run as the test's
        // own user.
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
        GiveTree(directory, *uid_, *gid_);
        // Mode 0711: other users can pass through to a path they know, but cannot list the
        // directory.
        fs::permissions(directory,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    // The user must reach the program under test.
    const auto reach = Run({"test", "-x", KESTSSS_BINARY}, {}, 10s);
    if (!reach || !reach->exited || reach->code != 0) {
        trouble_ = std::string("the user ") + HostUser + " cannot run " + KESTSSS_BINARY;
    }
}

HostUserSession::~HostUserSession() {
    // Taken before SIGTERM: once the program has exited, its orphans no longer descend from it,
    // and one without the mark would be missed.
    const std::vector<pid_t> processes = Processes();
    if (program_ != nullptr) {
        program_->Signal(SIGTERM);
        program_->WaitForExit(EndGrace);
    }
    // Whatever is left, also what left the program's tree (a daemon that forked away).
    std::vector<pid_t> left = Processes();
    for (const pid_t pid : processes) {
        if (ProcessAlive(pid) && std::find(left.begin(), left.end(), pid) == left.end()) {
            left.push_back(pid);
        }
    }
    EndProcesses(left, 1s);
    // Last, since Processes needs program_ for its pid.
    program_.reset();
}

// As root the result reads runuser, setpriv, env, then the program; otherwise it begins at env.
// setpriv follows runuser because Linux clears the parent-death signal when the user id changes.
ChildOptions HostUserSession::AsUser(const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment) const {
    ChildOptions options;
    if (uid_) {
        // runuser stays as root to wait for the program, which dies with it.
        options.arguments = {"/usr/sbin/runuser", "-u",          HostUser, "--",
                             "setpriv",           "--pdeathsig", "KILL"};
    }
    // Clears the inherited environment, so a program that needs PATH or DISPLAY must get it
    // through `environment`.
    options.arguments.insert(options.arguments.end(), {"env", "-i"});
    options.arguments.push_back(mark_);
    options.arguments.push_back("HOME=" + home_.string());
    options.arguments.insert(options.arguments.end(), environment.begin(), environment.end());
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.workingDirectory = home_;
    return options;
}

void HostUserSession::Start(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment, const fs::path& log) {
    ChildOptions options = AsUser(arguments, environment);
    options.outputFile = log;
    program_ = std::make_unique<ChildProcess>(options);
}

std::optional<ExitStatus> HostUserSession::Run(const std::vector<std::string>& arguments,
                                               const std::vector<std::string>& environment,
                                               std::chrono::milliseconds timeout) const {
    return RunToEnd(AsUser(arguments, environment), timeout);
}

bool HostUserSession::Running() const {
    // As root this is the pid of runuser, which stays as long as the program it waits for.
    return program_ != nullptr && ProcessAlive(program_->Pid());
}

std::vector<pid_t> HostUserSession::Processes() const {
    std::vector<pid_t> processes = ProcessesWith(mark_);
    if (program_ != nullptr) {
        for (const pid_t pid : Descendants(program_->Pid())) {
            // A pid found both ways is listed once, so the list's size counts processes.
            if (std::find(processes.begin(), processes.end(), pid) == processes.end()) {
                processes.push_back(pid);
            }
        }
    }
    return processes;
}

std::vector<pid_t> HostUserSession::ProcessesOf(const std::string& program) const {
    std::vector<pid_t> found;
    for (const pid_t pid : Processes()) {
        // Matches only at position 0: "/bin/a --root" counts for "/bin/a", while "env -i /bin/a"
        // does not.
        if (CommandLineOf(pid).rfind(program, 0) == 0) {
            found.push_back(pid);
        }
    }
    return found;
}

void HostUserSession::GiveToUser(const fs::path& file) const {
    if (uid_) {
        GiveTree(file, *uid_, *gid_);
    }
}

}  // namespace kestsss::e2e
