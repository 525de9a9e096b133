#include "profile/profile_cache.h"

#include <time.h>

#include <map>
#include <utility>

#include "profile/file_change_watch.h"

namespace kestsss::platform::profile_cache {
namespace {

// What tells one version of a file from another.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const Stamp& a, const Stamp& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified == b.modified && a.changed == b.changed;
}

Stamp StampOf(const struct stat& status) {
    return Stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

// The clock the kernel stamps files with: a change made after this moment carries a change
// time no earlier than it.
timespec FileClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// Whether the file's last change lies far enough before `readAt` that any later change gets
// another change time, whatever the file system's granularity.
bool SettledBefore(const timespec& changed, const timespec& readAt) {
    constexpr long long NanosecondsPerSecond = 1'000'000'000;
    const long long age =
        (static_cast<long long>(readAt.tv_sec) - changed.tv_sec) * NanosecondsPerSecond +
        (readAt.tv_nsec - changed.tv_nsec);
    return age >= SettledSeconds * NanosecondsPerSecond;
}

// A bound on the values kept for one file; callers ask for a few keys, a stranger many.
constexpr size_t MostValuesKept = 64;

struct KeptFile {
    std::string path;
    // Where the kernel tells of the file's changes; else the stamp tells.
    std::optional<FileChangeWatch> watch;
    Stamp stamp;
    std::string text;
    // Values looked up in `text`, by section, key and quotes.
    std::map<std::string, std::optional<std::string>, std::less<>> values;
};

// This thread's kept file, and the name of a value being looked up, whose room is kept so
// that a read allocates nothing.
struct ThreadCopy {
    std::optional<KeptFile> kept;
    std::string valueKey;
    // The path whose last read found no file by its name, and so nothing to keep: its next
    // read sets no watch either, which would cost more than the read.
    std::string notFound;
};

thread_local ThreadCopy threadCopy;

std::string_view ValueKey(std::string& name, std::string_view section, std::string_view key,
                          profile_text::Quotes quotes) {
    name.clear();
    name.append(section).push_back('\0');
    name.append(key).push_back(quotes == profile_text::Quotes::Kept ? 'k' : 'r');
    return name;
}

bool Unchanged(KeptFile& file) {
    if (file.watch)
        return !file.watch->Changed();
    struct stat status {};
    return ::stat(file.path.c_str(), &status) == 0 && StampOf(status) == file.stamp;
}

// The kept file when it is the one now at `path`.
KeptFile* CurrentCopy(const std::string& path) {
    std::optional<KeptFile>& kept = threadCopy.kept;
    if (!kept || kept->path != path || !Unchanged(*kept))
        return nullptr;
    return &*kept;
}

std::optional<std::string> LookUp(KeptFile& file, std::string_view section, std::string_view key,
                                  profile_text::Quotes quotes) {
    const std::string_view name = ValueKey(threadCopy.valueKey, section, key, quotes);
    if (const auto found = file.values.find(name); found != file.values.end())
        return found->second;
    std::optional<std::string> value;
    if (const auto view = profile_text::FindValue(file.text, section, key, quotes))
        value.emplace(*view);
    if (file.values.size() >= MostValuesKept)
        file.values.clear();
    file.values.emplace(std::string(name), value);
    return value;
}

}  // namespace

std::optional<std::string> FindValue(const std::string& path, std::string_view section,
                                     std::string_view key, profile_text::Quotes quotes,
                                     const std::function<FreshRead()>& readFresh) {
    if (KeptFile* copy = CurrentCopy(path))
        return LookUp(*copy, section, key, quotes);
    threadCopy.kept.reset();
    const timespec readAt = FileClockNow();
    // Set before the read: a change during or after it is told at the next read.
    std::optional<FileChangeWatch> watch;
    if (threadCopy.notFound != path)
        watch = FileChangeWatch::Start(path);
    FreshRead fresh = readFresh();
    if (fresh.status)
        threadCopy.notFound.clear();
    else
        threadCopy.notFound = path;
    KeptFile file{path, std::move(watch), {}, std::move(fresh.text), {}};
    const bool keep = fresh.status && (file.watch || SettledBefore(fresh.status->st_ctim, readAt));
    if (fresh.status)
        file.stamp = StampOf(*fresh.status);
    std::optional<std::string> value = LookUp(file, section, key, quotes);
    if (keep)
        threadCopy.kept = std::move(file);
    return value;
}

}  // namespace kestsss::platform::profile_cache
