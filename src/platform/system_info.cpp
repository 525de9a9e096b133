/*
 * Answers system queries about version, processor flags, free memory and free resources from the
 * running Linux system and the X server. The public functions at the end read nothing themselves
 * beyond uname: helpers parse files under /proc, ask for the descriptor limit or query the server,
 * and the results are packed into words or turned into percentages. No answer is cached, so each
 * call reads the current state. A source that cannot be read yields 0 or leaves its flags out,
 * which a caller cannot tell from a true zero.
 */
#include "platform/system_info.h"

#include <X11/Xlib.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/x11_display.h"

namespace kestsss::platform {
namespace {

// The second character of the four is left open, so i386 and i686 both match.
bool IsX86(const std::string& machine) {
    return machine == "x86_64" || machine == "amd64" ||
           (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86");
}

// Whether the processor's feature flags in /proc/cpuinfo list a floating-point unit.
bool CpuHasFpu() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            // The first flags line decides for all processors. The added space lets the flag match
            // at the end of the line too, and the spaces around it keep longer flag names from
            // matching.
            return (line + " ").find(" fpu ") != std::string::npos;
        }
    }
    return false;
}

// The program's own connection when Qt runs on X11, else a short one of its own to the
// display that DISPLAY names.
std::uint16_t AskXServerVersion() {
    if (Display* shared = XDisplay()) {
        return XServerVersionWord(XVendorRelease(shared));
    }
    Display* own = XOpenDisplay(nullptr);
    if (own == nullptr) {
        return 0;
    }
    // Read before the close, which frees the Display that holds the number.
    const std::uint16_t word = XServerVersionWord(XVendorRelease(own));
    XCloseDisplay(own);
    return word;
}

// A "Name:   value kB" line of /proc/meminfo, in bytes.
std::optional<std::uint64_t> MemInfoBytes(const std::string& name) {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string label;
        std::uint64_t kilobytes = 0;
        // The label is read with its colon. A line whose second field is not a number fails the
        // extraction and is skipped.
        if (fields >> label >> kilobytes && label == name + ":") {
            return kilobytes * 1024;
        }
    }
    return std::nullopt;
}

std::optional<long long> ReadNumberFile(const char* path) {
    std::ifstream file(path);
    long long number = 0;
    if (file >> number) {
        return number;
    }
    return std::nullopt;
}

// The free part as a whole percentage from 0 to 100: 3 used of 8 leaves 0.625, which rounds to 63.
int FreeShare(double used, double total) {
    if (!(total > 0)) {
        return 0;
    }
    // More used than the total, possible when a limit was lowered later, counts as 0 free.
    const double free = std::clamp((total - used) / total, 0.0, 1.0);
    return static_cast<int>(std::lround(free * 100));
}

int FreeMemoryShare() {
    const std::optional<std::uint64_t> available = MemInfoBytes("MemAvailable");
    const std::optional<std::uint64_t> total = MemInfoBytes("MemTotal");
    if (!available || !total) {
        return 0;
    }
    // The values are unsigned: without the min, an available figure above the total would wrap to
    // a huge used one.
    return FreeShare(static_cast<double>(*total - std::min(*available, *total)),
                     static_cast<double>(*total));
}

int FreeFileDescriptorShare() {
    rlimit limit{};
    // Without a finite soft limit there is no total to take a share of.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    std::error_code error;
    std::filesystem::directory_iterator open("/proc/self/fd", error);
    if (error) {
        return 0;
    }
    // The count includes the descriptor that this listing itself holds open.
    const auto used = std::distance(open, std::filesystem::directory_iterator());
    return FreeShare(static_cast<double>(used), static_cast<double>(limit.rlim_cur));
}

// The fourth field of /proc/loadavg, "running/total", counts the system's threads.
std::optional<long long> SystemThreadCount() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen, entities;
    if (!(loadavg >> one >> five >> fifteen >> entities)) {
        return std::nullopt;
    }
    std::istringstream counts(entities);
    long long running = 0;
    char slash = 0;
    long long total = 0;
    if (!(counts >> running >> slash >> total) || slash != '/') {
        return std::nullopt;
    }
    return total;
}

int FreeTaskSlotShare() {
    const std::optional<long long> threads = SystemThreadCount();
    const std::optional<long long> threadsMax = ReadNumberFile("/proc/sys/kernel/threads-max");
    const std::optional<long long> pidMax = ReadNumberFile("/proc/sys/kernel/pid_max");
    if (!threads || !threadsMax || !pidMax) {
        return 0;
    }
    // Every thread needs an id as well as a slot, so the smaller limit is the one that binds: 8192
    // threads with limits of 120000 and 32768 leave 75.
    return FreeShare(static_cast<double>(*threads),
                     static_cast<double>(std::min(*threadsMax, *pidMax)));
}

}  // namespace

// Major in the high byte, minor in the low one: "6.8.0" gives 0x0608. Text that does not parse
// leaves zeros, and a part above 255 keeps only its low eight bits.
std::uint16_t KernelVersionWord(const char* release) {
    unsigned major = 0;
    unsigned minor = 0;
    std::istringstream text(release);
    char dot = 0;
    text >> major >> dot >> minor;
    return static_cast<std::uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
}

// X.Org numbers its releases major * 10000000 + minor * 100000 + patch * 1000 + snapshot.
std::uint16_t XServerVersionWord(int vendorRelease) {
    const auto release = static_cast<unsigned>(std::max(vendorRelease, 0));
    const unsigned major = release / 10000000;
    const unsigned minor = release / 100000 % 100;
    // The bytes are the other way round than in KernelVersionWord: 12101011 is 1.21 and gives
    // 0x1501.
    return static_cast<std::uint16_t>((minor & 0xFF) << 8 | (major & 0xFF));
}

std::uint32_t GetWinFlags() {
    std::uint32_t flags = WF_ENHANCED;
    utsname system{};
    if (uname(&system) == 0 && IsX86(system.machine)) {
        flags |= WF_CPU486 | WF_CPU386;
        if (CpuHasFpu()) {
            flags |= WF_80x87;
        }
    }
    return flags;
}

// Kernel in the high half, X server in the low: 6.8 with 1.21 gives 0x06081501. Either half is 0
// on its own when its source fails.
std::uint32_t GetVersion() {
    utsname system{};
    const std::uint16_t kernel = uname(&system) == 0 ? KernelVersionWord(system.release) : 0;
    return static_cast<std::uint32_t>(kernel) << 16 | AskXServerVersion();
}

std::uint64_t GetFreeSpace(unsigned /*flags*/) {
    return MemInfoBytes("MemAvailable").value_or(0);
}

int GetFreeSystemResources(int which) {
    switch (which) {
        case GFSR_SYSTEMRESOURCES:
            return FreeMemoryShare();
        case GFSR_GDIRESOURCES:
            return FreeFileDescriptorShare();
        case GFSR_USERRESOURCES:
            return FreeTaskSlotShare();
        default:
            return 0;
    }
}

}  // namespace kestsss::platform
