// A fresh, empty Windows directory for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kestsss::test {

class TempWindowsDir {
public:
    TempWindowsDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestsss-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        setenv("KESTSSS_WINDIR", path_.c_str(), 1);
    }
    ~TempWindowsDir() {
        unsetenv("KESTSSS_WINDIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempWindowsDir(const TempWindowsDir&) = delete;
    TempWindowsDir& operator=(const TempWindowsDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }

    // Writes `text` as the whole of the named file.
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(File(name), std::ios::binary) << text;
    }
    // The whole of the named file, "" when it does not exist.
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

}  // namespace kestsss::test
