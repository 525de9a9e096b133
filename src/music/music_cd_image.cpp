/*
 * Decides by file type alone whether a path may go to libcdio. The path itself must be a block
 * device or a regular file. For a regular file the check widens to its neighbours of the same stem
 * and, if it is small enough to be a text sheet, to the data files it names. One file that exists
 * but is not regular refuses the whole path.
 */
#include "music/music_cd_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "files/ascii_case.h"

namespace kestsss::platform {
namespace {

// A cue sheet or table of contents is a few kilobytes of text; a larger image is data only.
constexpr off_t LargestSheetBytes = off_t{64} * 1024;

std::optional<struct stat> StatWithoutBlocking(const std::string& path) {
    // O_NONBLOCK makes the open of a FIFO without a writer return at once; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    const bool known = fstat(fd, &info) == 0;
    close(fd);
    return known ? std::optional(info) : std::nullopt;
}

// A file that does not exist is libcdio's to refuse; one that exists must be regular.
bool AbsentOrRegular(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

std::string ReadSheet(const std::string& path) {
    std::string text(static_cast<std::size_t>(LargestSheetBytes), '\0');
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t n = read(fd, text.data(), text.size());
    close(fd);
    // A failed read returns -1 and leaves an empty sheet, which names no files.
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

bool CompanionsAreRegular(const std::filesystem::path& image) {
    for (const char* extension : {".cue", ".bin", ".toc", ".CUE", ".BIN", ".TOC"}) {
        // Each extension goes onto a fresh copy, so disc.cue leads to disc.bin.
        std::filesystem::path companion = image;
        if (!AbsentOrRegular(companion.replace_extension(extension).string()))
            return false;
    }
    return true;
}

bool NamedFilesAreRegular(const std::filesystem::path& image, off_t size) {
    if (size > LargestSheetBytes)
        return true;
    for (const std::string& name : NamedDataFiles(ReadSheet(image.string()))) {
        // A relative name is checked beside the sheet and in the working directory. An absolute
        // one replaces the parent path in this join, so both checks meet the same file.
        const std::filesystem::path named = image.parent_path() / name;
        if (!AbsentOrRegular(named.string()) || !AbsentOrRegular(name))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> NamedDataFiles(const std::string& sheet) {
    std::vector<std::string> names;
    std::istringstream lines(sheet);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (!EqualIgnoringAsciiCase(keyword, "FILE") &&
            !EqualIgnoringAsciiCase(keyword, "DATAFILE"))
            continue;
        // Blanks must go first for peek to see the quote: FILE "my disc.bin" BINARY gives my
        // disc.bin, while an unquoted name ends at the first blank.
        words >> std::ws;
        std::string name;
        if (words.peek() == '"') {
            words.get();
            std::getline(words, name, '"');
        } else {
            words >> name;
        }
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

bool IsDriveOrDiscImage(const std::string& path) {
    const std::optional<struct stat> info = StatWithoutBlocking(path);
    if (!info)
        return false;
    if (S_ISBLK(info->st_mode))
        return true;
    return S_ISREG(info->st_mode) && CompanionsAreRegular(path) &&
           NamedFilesAreRegular(path, info->st_size);
}

}  // namespace kestsss::platform
