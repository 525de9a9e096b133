/*
 * Reads process facts straight from the text files under /proc, afresh on each call, with no state
 * kept between calls. The searches list the numeric directories there and then read each process's
 * own files. A process can vanish between those two steps; its files then read as empty text,
 * which the callers take as gone or as no match.
 */
#include "e2e/process_table.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields "", so callers need no separate error path.
std::string ReadProcFile(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<pid_t> AllProcesses() {
    std::vector<pid_t> pids;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            pids.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return pids;
}

// The parent of a process; 0 when it is gone.
pid_t ParentOf(pid_t pid) {
    const std::string stat = ReadProcFile(pid, "stat");
    // The name in parentheses may itself hold blanks and parentheses, so the last ')' marks its
    // end: "42 (a) b) S 7" leaves "S 7", giving parent 7.
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos) {
        return 0;
    }
    std::istringstream rest(stat.substr(name + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

}  // namespace

bool ProcessAlive(pid_t pid) {
    const std::string stat = ReadProcFile(pid, "stat");
    const std::size_t name = stat.rfind(')');
    // The state letter stands two places after the ')'; 'Z' is a zombie, which has ended but is
    // not yet reaped.
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z';
}

std::vector<pid_t> ProcessesWith(const std::string& assignment) {
    std::vector<pid_t> found;
    for (const pid_t pid : AllProcesses()) {
        if (pid == getpid() || !ProcessAlive(pid)) {
            continue;
        }
        const std::string environment = ReadProcFile(pid, "environ");
        std::size_t start = 0;
        for (std::size_t end; (end = environment.find('\0', start)) != std::string::npos;
             start = end + 1) {
            // Compares the whole entry, so "A=1" does not match "A=12".
            if (environment.compare(start, end - start, assignment) == 0) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

std::vector<pid_t> Descendants(pid_t parent) {
    std::vector<pid_t> all = AllProcesses();
    std::vector<pid_t> found{parent};
    // Breadth first: found grows while it is walked, so this loop must use an index, as push_back
    // may invalidate iterators. The parent is only the seed and is removed at the end.
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const pid_t pid : all) {
            if (ParentOf(pid) == found[i] && ProcessAlive(pid)) {
                found.push_back(pid);
            }
        }
    }
    found.erase(found.begin());
    return found;
}

std::string ProcessName(pid_t pid) {
    std::string name = ReadProcFile(pid, "comm");
    if (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

std::string CommandLineOf(pid_t pid) {
    std::string line = ReadProcFile(pid, "cmdline");
    for (char& c : line) {
        c = c == '\0' ? ' ' : c;
    }
    // The NUL that ends the last argument has become a blank too; empty arguments at the end are
    // lost with it.
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

void EndProcesses(const std::vector<pid_t>& processes, std::chrono::milliseconds grace) {
    // All are signalled before the wait, so they share one grace period.
    for (const pid_t pid : processes) {
        kill(pid, SIGTERM);
    }
    WaitUntil(
        [&] {
            for (const pid_t pid : processes) {
                if (ProcessAlive(pid)) {
                    return false;
                }
            }
            return true;
        },
        grace);
    for (const pid_t pid : processes) {
        if (ProcessAlive(pid)) {
            kill(pid, SIGKILL);
        }
    }
}

}  // namespace kestsss::e2e
