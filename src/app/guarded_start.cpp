#include "app/guarded_start.h"

#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <string>

#include "app/start.h"
#include "log/activity_log.h"
#include "password/password_box.h"
#include "password/secret_text.h"
#include "lock/guard_link.h"
#include "lock/guard_protocol.h"
#include "lock/run_lock.h"
#include "settings/settings.h"

namespace kestsss {
namespace {

// More than any password the field takes, in UTF-8.
constexpr std::size_t LongestTypedText = 4096;

std::string ReadTypedText() {
    std::string typed(LongestTypedText, '\0');
    std::size_t length = 0;
    while (length < typed.size()) {
        const ssize_t got = read(STDIN_FILENO, typed.data() + length, typed.size() - length);
        if (got <= 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    typed.resize(length);
    return typed;
}

// What the end of a run does once its saver is gone: the log's line. The guard's end lifts
// the suspension of the X server's screen saver, whose timeout the run left as it was.
int EndRunForGuard() {
    if (LoggingOn()) {
        WriteLogLine(log_message::SaverExit);
    }
    return 0;
}

// The guard's prompt: the typed password on standard input, checked as the saver's prompt
// checks it. The right one ends the run, and its status tells the guard so.
int CheckPasswordForGuard() {
    std::string typedBytes = ReadTypedText();
    QString typed = QString::fromUtf8(typedBytes);
    WipeBytes(typedBytes);
    const bool correct = MatchesStoredPassword(typed);
    WipeText(typed);
    if (!correct) {
        if (LoggingOn()) {
            WriteLogLine(log_message::InvalidPassword);
        }
        return 1;
    }
    EndRunForGuard();
    return guard_protocol::RightPasswordStatus;
}

struct GuardTask {
    std::string_view name;
    int (*run)();
};
constexpr GuardTask GuardTasks[] = {
    {guard_protocol::CheckPasswordTask, CheckPasswordForGuard},
    {guard_protocol::EndRunTask, EndRunForGuard},
};

}  // namespace

void HandProtectedRunToGuard(std::string_view argumentText, char** argv) {
    if (ModeForArguments(argumentText) == StartMode::Saver && !platform::RunsUnderGuard() &&
        RunIsLocked()) {
        platform::StartGuard(argv);
    }
}

std::optional<int> RunGuardTask() {
    const char* task = std::getenv(guard_protocol::TaskVariable);
    if (task == nullptr) {
        return std::nullopt;
    }
    const std::string name = task;
    unsetenv(guard_protocol::TaskVariable);
    for (const GuardTask& known : GuardTasks) {
        if (known.name == name) {
            return known.run();
        }
    }
    return 1;
}

}  // namespace kestsss
