// A test's own files: a fresh directory holding the Windows directory that the saver reads
// its settings from and writes its log to, and everything else the test collects (the disk
// audio, the program's output, the X server's log).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestsss::e2e {

// Settings keys with their values, in the order they are written.
using Settings = std::vector<std::pair<std::string, std::string>>;

inline constexpr char SettingsSectionName[] = "Screen Saver.Kest's";
inline constexpr char DefaultLogName[] = "KSS.LOG";

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path WindowsDir() const { return path_ / "windows"; }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }
    // Keeps the directory after the test, for a look at what a failing test left.
    void Keep() { keep_ = true; }

  private:
    std::filesystem::path path_;
    bool keep_ = false;
};

// Writes control.ini in `windowsDir` with the saver's section holding `settings`.
void WriteSettings(const std::filesystem::path& windowsDir, const Settings& settings);

// The whole of a file, nothing when it does not exist.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);
void WriteWholeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace kestsss::e2e
