/*
 * Builds the command line and environment for one run of the program under test and hands them to
 * a child process. The environment starts from the test's own, less the names each start sets for
 * itself, and the values for this run are then appended. Standard error goes to a file, which is
 * read back on request.
 */
#include "e2e/saver_process.h"

#include "e2e/scratch_dir.h"

namespace kestsss::e2e {
namespace {

// Variables of the test's own environment that would change what the program under test
// sees; each start names its own.
const std::vector<std::string> OwnVariables{
    "DISPLAY",         "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
    "KESTSSS_WINDIR",  "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE",
    "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
};

ChildOptions SaverOptions(const std::vector<std::string>& arguments,
                          const SaverEnvironment& environment,
                          const std::filesystem::path& outputFile,
                          const std::filesystem::path& errorFile) {
    ChildOptions options;
    options.arguments = {KESTSSS_BINARY};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    std::vector<std::string> replaced = OwnVariables;
    for (const std::string& variable : environment.variables) {
        // With no '=', find gives npos and substr keeps the whole string, so "A=1" and "A" both
        // put "A" on the list.
        replaced.push_back(variable.substr(0, variable.find('=')));
    }
    options.environment = InheritedEnvironment(replaced);
    for (const std::string& variable : environment.variables) {
        // A bare name was only there to be left out, so nothing is appended for it.
        if (variable.find('=') != std::string::npos) {
            options.environment.push_back(variable);
        }
    }
    // Without a display the child has no DISPLAY at all, since OwnVariables already dropped the
    // inherited one.
    if (environment.display) {
        options.environment.push_back("DISPLAY=" + *environment.display);
    }
    options.environment.push_back("KESTSSS_WINDIR=" + environment.windowsDir.string());
    options.environment.push_back("XDG_CONFIG_HOME=" + environment.windowsDir.string());
    if (!environment.runtimeDir.empty()) {
        options.environment.push_back("XDG_RUNTIME_DIR=" + environment.runtimeDir.string());
    }
    options.environment.push_back("SDL_AUDIODRIVER=disk");
    options.environment.push_back("SDL_DISKAUDIOFILE=" + environment.diskAudioFile.string());
    options.outputFile = outputFile;
    options.errorFile = errorFile;
    options.workingDirectory = environment.workingDirectory;
    return options;
}

}  // namespace

SaverProcess::SaverProcess(const std::vector<std::string>& arguments,
                           const SaverEnvironment& environment,
                           const std::filesystem::path& outputFile,
                           const std::filesystem::path& errorFile)
    : errorFile_(errorFile), child_(SaverOptions(arguments, environment, outputFile, errorFile)) {}

// Reads the file afresh on each call; an unreadable file gives the same empty string as no output.
std::string SaverProcess::ErrorOutput() const {
    return ReadWholeFile(errorFile_).value_or("");
}

}  // namespace kestsss::e2e
