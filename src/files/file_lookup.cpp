#include "files/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/ascii_case.h"

namespace kestsss::platform {
namespace {
// Where an installed program, which keeps nothing but itself in bin/, keeps its own files
// and its helper programs.
constexpr char InstalledFilesDirectory[] = "../share/kestsss";
constexpr char InstalledHelpersDirectory[] = "../libexec/kestsss";

// The program's directory when it holds `fileName` or `installed` does not; `installed`
// (relative to the program's directory) otherwise.
std::filesystem::path DirectoryHolding(std::string_view fileName, const char* installed) {
    const std::filesystem::path program = ProgramDirectory();
    const std::filesystem::path other = (program / installed).lexically_normal();
    if (!IsRegularFile((program / fileName).string()) && IsRegularFile((other / fileName).string()))
        return other;
    return program;
}
}  // namespace

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

std::string Join(const std::string& directory, const std::string& name) {
    return (std::filesystem::path(directory) / name).string();
}

// The entries of `directory` whose names match `name` without regard to case, sorted so
// that the choice among several candidates does not depend on the directory's order.
std::vector<std::string> MatchingEntries(const std::string& directory, const std::string& name) {
    std::vector<std::string> matches;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr)
        return matches;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view entryName = entry->d_name;
        if (entryName != name && EqualIgnoringAsciiCase(entryName, name)) {
            matches.emplace_back(entryName);
        }
    }
    ::closedir(dir);
    std::ranges::sort(matches);
    return matches;
}

// Component by component: a name that exists as written is taken as it is, and only a name
// that does not is looked for in its directory without regard to case. The directories of a
// path that exists as written are thus never listed, which matters for a settings file that
// is read a hundred times a second and may not exist yet.
std::optional<std::string> Walk(const std::string& prefix,
                                const std::vector<std::string>& components, size_t index) {
    if (index == components.size())
        return prefix;
    const std::string& name = components[index];
    const std::string asWritten = Join(prefix, name);
    if (Exists(asWritten))
        return Walk(asWritten, components, index + 1);
    if (name == "." || name == "..")
        return std::nullopt;
    for (const std::string& candidate : MatchingEntries(prefix, name)) {
        if (auto found = Walk(Join(prefix, candidate), components, index + 1))
            return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindFileIgnoringCase(std::string_view path) {
    std::string asWritten(path);
    if (asWritten.empty())
        return std::nullopt;
    if (Exists(asWritten))
        return asWritten;
    std::string root = path.front() == '/' ? "/" : "";
    return Walk(root, SplitComponents(path), 0);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> FindRegularFile(std::string_view path) {
    std::optional<std::string> found = FindFileIgnoringCase(path);
    if (found && IsRegularFile(*found))
        return found;
    return std::nullopt;
}

std::string ProgramDirectory() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return ".";
    return program.parent_path().string();
}

std::string ProgramFileDirectory(std::string_view fileName) {
    return DirectoryHolding(fileName, InstalledFilesDirectory).string();
}

std::string ProgramHelperPath(std::string_view helperName) {
    return (DirectoryHolding(helperName, InstalledHelpersDirectory) / helperName).string();
}

}  // namespace kestsss::platform
