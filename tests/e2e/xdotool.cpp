/*
 * Turns each input action into one run of the xdotool program against the given display, and
 * reduces the outcome to true or false; the window that gets the input may still be handling it
 * when the call returns.
 */
#include "e2e/xdotool.h"

#include "e2e/child_process.h"

namespace kestsss::e2e {
namespace {
constexpr auto XdotoolTimeout = std::chrono::seconds(10);
}

bool Xdotool::MouseMove(int x, int y) const {
    return Run({"mousemove", std::to_string(x), std::to_string(y)});
}

bool Xdotool::MouseMoveRelative(int dx, int dy) const {
    // "--" lets a negative distance through as a number.
    return Run({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
}

bool Xdotool::Click(int button) const {
    return Run({"click", std::to_string(button)});
}

bool Xdotool::Key(const std::string& keys) const {
    return Run({"key", keys});
}

bool Xdotool::Type(const std::string& text) const {
    // "--" keeps text that starts with a dash, such as "-x", from being read as an option.
    return Run({"type", "--", text});
}

bool Xdotool::Run(const std::vector<std::string>& arguments) const {
    ChildOptions options;
    options.arguments = {"xdotool"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = InheritedEnvironment({"DISPLAY"});
    options.environment.push_back("DISPLAY=" + displayName_);
    const auto status = RunToEnd(options, XdotoolTimeout);
    return status && status->exited && status->code == 0;
}

}  // namespace kestsss::e2e
