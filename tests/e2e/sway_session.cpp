#include "e2e/sway_session.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

namespace fs = std::filesystem;

// The user that runs a root test's sway: made on first use, with no home and no login.
constexpr char SessionUser[] = "kestsss-wayland";
constexpr auto SwayStartTimeout = 10s;
constexpr auto ProcessEndTimeout = 3s;

ChildOptions Command(std::vector<std::string> arguments) {
    ChildOptions options;
    options.arguments = std::move(arguments);
    return options;
}

std::optional<passwd> FindUser(const char* name) {
    const passwd* entry = getpwnam(name);
    return entry != nullptr ? std::optional(*entry) : std::nullopt;
}

std::optional<passwd> SessionUserMadeIfMissing() {
    if (auto user = FindUser(SessionUser)) {
        return user;
    }
    // A test beside this one may make it at the same moment: whoever wins, it is there.
    RunToEnd(Command({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                      "--shell", "/usr/sbin/nologin", SessionUser}),
             10s);
    return FindUser(SessionUser);
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> CommandLine(pid_t pid) {
    const std::string raw = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1) {
        arguments.push_back(raw.substr(start, end - start));
    }
    return arguments;
}

// A process that has not ended: it runs or sleeps, and is no zombie waiting for its parent.
bool Alive(pid_t pid) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z';
}

uid_t OwnerOf(pid_t pid) {
    std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) == 0) {
            return static_cast<uid_t>(std::stoul(line.substr(4)));
        }
    }
    return static_cast<uid_t>(-1);
}

// The one process of `owner` started as `program` with `firstArgument`, found among every
// process's command line; -1 when there is none.
pid_t FindProcess(uid_t owner, const std::string& program, const std::string& firstArgument) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        const std::vector<std::string> arguments = CommandLine(pid);
        if (arguments.size() >= 2 && fs::path(arguments[0]).filename() == program &&
            arguments[1] == firstArgument && OwnerOf(pid) == owner) {
            return pid;
        }
    }
    return -1;
}

// The first child of `parent`, -1 while it has none.
pid_t FirstChild(pid_t parent) {
    const std::string path =
        "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    std::istringstream children(ReadText(path));
    pid_t child = -1;
    children >> child;
    return children ? child : -1;
}

// Ends a process that is not this one's child: it was asked to end already, and is killed
// when it has not within the time.
void EndProcess(pid_t pid, const std::string& program) {
    if (pid <= 0) {
        return;
    }
    const auto sameProcess = [&] {
        const std::vector<std::string> arguments = CommandLine(pid);
        return !arguments.empty() && fs::path(arguments[0]).filename() == program && Alive(pid);
    };
    if (!WaitUntil([&] { return !sameProcess(); }, ProcessEndTimeout) && sameProcess()) {
        kill(pid, SIGKILL);
    }
}

}  // namespace

void WriteScript(const fs::path& file, const std::string& body) {
    WriteWholeFile(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

SwaySession::SwaySession(const fs::path& logFile) {
    if (!Start(logFile)) {
        const std::string log = ReadText(logFile);
        trouble_ += log.empty() ? " (it said nothing)" : "; it said:\n" + log;
    }
}

bool SwaySession::Start(const fs::path& logFile) {
    const bool root = geteuid() == 0;
    std::optional<passwd> user;
    if (root && !(user = SessionUserMadeIfMissing())) {
        trouble_ = std::string("no user ") + SessionUser + " to run sway as, and useradd failed";
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "kestsss-sway-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        trouble_ = "no runtime directory";
        return false;
    }
    runtimeDir_ = pattern;
    if (root && chown(runtimeDir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
        trouble_ = "the runtime directory cannot be given to " + std::string(SessionUser);
        return false;
    }
    // Only what the test needs: Xwayland for X clients, and no bar, wallpaper or key bindings.
    WriteWholeFile(runtimeDir_ / "config", "xwayland enable\n");

    std::vector<std::string> arguments = {"sway", "-c", (runtimeDir_ / "config").string()};
    if (root) {
        // runuser stays as root to wait for sway, and dies with the test; sway dies with it.
        arguments.insert(arguments.begin(), {"/usr/sbin/runuser", "-u", SessionUser, "--",
                                             "setpriv", "--pdeathsig", "KILL"});
    }
    ChildOptions options = Command(arguments);
    options.environment = {"PATH=/usr/local/bin:/usr/bin:/bin",
                           "LANG=C.UTF-8",
                           "HOME=" + runtimeDir_.string(),
                           "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                           "WLR_BACKENDS=headless",
                           "WLR_RENDERER=pixman",
                           "WLR_LIBINPUT_NO_DEVICES=1"};
    options.outputFile = logFile;
    process_ = std::make_unique<ChildProcess>(options);
    const bool started = WaitUntil(
        [&] {
            if (!process_->Running()) {
                return true;
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(runtimeDir_)) {
                if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
                    ipcSocket_ = entry.path();
                }
            }
            return !ipcSocket_.empty() && fs::exists(runtimeDir_ / WaylandDisplay);
        },
        SwayStartTimeout, 50ms);
    if (!started || !process_->Running()) {
        const auto status = process_->WaitForExit(0ms);
        trouble_ = status ? "sway ended at its start with " + Describe(*status)
                          : "sway made no sockets within its start time";
        return false;
    }
    sway_ = root ? FirstChild(process_->Pid()) : process_->Pid();
    return true;
}

SwaySession::~SwaySession() {
    if (process_) {
        // runuser hands the signal on to sway, which ends Xwayland as it goes.
        process_->Signal(SIGTERM);
        process_->WaitForExit(ProcessEndTimeout);
        process_.reset();
        if (sway_ != -1) {
            EndProcess(sway_, "sway");
        }
    }
    // Xwayland is sway's grandchild, no child of runuser: looked after by its own id.
    EndProcess(xwayland_, "Xwayland");
    if (!runtimeDir_.empty()) {
        std::error_code ignored;
        fs::remove_all(runtimeDir_, ignored);
    }
}

std::optional<std::string> SwaySession::XwaylandDisplay(std::chrono::milliseconds timeout) {
    if (display_ || !trouble_.empty()) {
        return display_;
    }
    // The first X client starts Xwayland. Its clients are its own user's only; a root test
    // asks it to let root in too.
    const fs::path told = runtimeDir_ / "display";
    const std::string letRootIn =
        geteuid() == 0 ? "xhost +si:localuser:root >/dev/null 2>&1 || exit 1\n" : "";
    WriteScript(runtimeDir_ / "tell-display.sh",
                letRootIn + "printf '%s' \"$DISPLAY\" > '" + told.string() + ".part'\nmv '" +
                    told.string() + ".part' '" + told.string() + "'\n");
    if (!Exec(runtimeDir_ / "tell-display.sh") ||
        !WaitUntil([&] { return fs::exists(told); }, timeout, 50ms)) {
        return std::nullopt;
    }
    display_ = ReadText(told);
    if (display_->empty()) {
        display_.reset();
        return std::nullopt;
    }
    const passwd* owner = getpwnam(SessionUser);
    xwayland_ = FindProcess(geteuid() == 0 && owner != nullptr ? owner->pw_uid : geteuid(),
                            "Xwayland", *display_);
    return display_;
}

bool SwaySession::Exec(const fs::path& script) const {
    const auto status = RunToEnd(
        Command({"swaymsg", "-q", "-s", ipcSocket_.string(), "exec", script.string()}), 10s);
    return status && status->exited && status->code == 0;
}

}  // namespace kestsss::e2e
