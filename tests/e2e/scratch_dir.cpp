/*
 * Gives each test a uniquely named directory under the system's temporary directory and removes it
 * with its contents at the end, unless it is to be kept. The helpers read and write whole files in
 * binary, so the "\r\n" line ends stay as written.
 */
#include "e2e/scratch_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kestsss::e2e {

ScratchDir::ScratchDir() {
    // mkdtemp overwrites the X's in place, so it needs a writable string, which then holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestsss-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    std::filesystem::create_directory(WindowsDir());
}

ScratchDir::~ScratchDir() {
    if (!keep_) {
        // With an error_code a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

void WriteSettings(const std::filesystem::path& windowsDir, const Settings& settings) {
    std::string text = "[" + std::string(SettingsSectionName) + "]\r\n";
    for (const auto& [key, value] : settings) {
        text += key + "=" + value + "\r\n";
    }
    WriteWholeFile(windowsDir / "control.ini", text);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWholeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace kestsss::e2e
