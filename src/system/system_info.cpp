#include "system/system_info.h"

#include <sys/utsname.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "x11/x11_display.h"

namespace kestsss::platform {
namespace {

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
            return (line + " ").find(" fpu ") != std::string::npos;
        }
    }
    return false;
}

// A "Name:   value kB" line of /proc/meminfo, in bytes.
std::optional<std::uint64_t> MemInfoBytes(const std::string& name) {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string label;
        std::uint64_t kilobytes = 0;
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

int FreeShare(double used, double total) {
    if (!(total > 0)) {
        return 0;
    }
    const double free = std::clamp((total - used) / total, 0.0, 1.0);
    return static_cast<int>(std::lround(free * 100));
}

// Runs `ask` on the program's own connection when Qt runs on X11, else on a short one of
// its own to the display that DISPLAY names; `none` without an X server.
template <typename Answer, typename Ask>
Answer AskXServer(Answer none, Ask ask) {
    if (xcb_connection_t* shared = XcbConnection()) {
        return ask(shared);
    }
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    const Answer answer = xcb_connection_has_error(own) != 0 ? none : ask(own);
    xcb_disconnect(own);
    return answer;
}

std::uint16_t AskXServerVersion() {
    return AskXServer<std::uint16_t>(0, [](xcb_connection_t* connection) {
        return XServerVersionWord(static_cast<int>(xcb_get_setup(connection)->release_number));
    });
}

// The X server's client slots: every program with a window, a picture or a font on the
// screen holds one while it is connected, as every program on the old desktop held GDI heap.
// The resource-extension's client list counts those in use; the limit follows from the
// resource-id mask, whose bits are what the server's client-number bits leave of 29.
constexpr int ClientAndResourceBits = 29;

int FreeClientShareOf(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const std::uint64_t idsPerClient = std::uint64_t{setup->resource_id_mask} + 1;
    const std::uint64_t allIds = std::uint64_t{1} << ClientAndResourceBits;
    if (idsPerClient > allIds) {
        return 0;
    }
    xcb_res_query_clients_reply_t* clients =
        xcb_res_query_clients_reply(connection, xcb_res_query_clients(connection), nullptr);
    if (clients == nullptr) {
        return 0;  // no resource extension: not measurable
    }
    const double used = clients->num_clients;
    std::free(clients);
    return FreeShare(used, double(allIds / idsPerClient));
}

int FreeXClientShare() {
    return AskXServer(0, FreeClientShareOf);
}

int FreeMemoryShare() {
    const std::optional<std::uint64_t> available = MemInfoBytes("MemAvailable");
    const std::optional<std::uint64_t> total = MemInfoBytes("MemTotal");
    if (!available || !total) {
        return 0;
    }
    return FreeShare(static_cast<double>(*total - std::min(*available, *total)),
                     static_cast<double>(*total));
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
    return FreeShare(static_cast<double>(*threads),
                     static_cast<double>(std::min(*threadsMax, *pidMax)));
}

}  // namespace

std::uint16_t KernelVersionWord(const char* release) {
    unsigned major = 0;
    unsigned minor = 0;
    std::istringstream text(release);
    char dot = 0;
    text >> major >> dot >> minor;
    return static_cast<std::uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
}

// X.Org numbers its releases major * 10000000 + minor * 100000 + patch * 1000 + snapshot, in
// the numbering of its 1.x series: the server that calls itself 21.1.7 reports 1.21.1.7.
// From 1.21 on, that minor and patch number are the server's own major and minor.
constexpr unsigned FirstOfTheNewNumbering = 21;

std::uint16_t XServerVersionWord(int vendorRelease) {
    const auto release = static_cast<unsigned>(std::max(vendorRelease, 0));
    unsigned major = release / 10000000;
    unsigned minor = release / 100000 % 100;
    if (major == 1 && minor >= FirstOfTheNewNumbering) {
        major = minor;
        minor = release / 1000 % 100;
    }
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
            return FreeXClientShare();
        case GFSR_USERRESOURCES:
            return FreeTaskSlotShare();
        default:
            return 0;
    }
}

}  // namespace kestsss::platform
