// Starts one full-screen program on an X server and measures it from outside:
//
//   side_by_side_probe DISPLAY XSERVER_PID CPU_SECONDS FRAME_SECONDS -- COMMAND [ARG ...]
//
// - first frame: the time from just before the program is started to the map of its first
//   window (a MapNotify on the root, selected before the start) and to the first change of the
//   screen's top-left 16x16 pixels, which show the root's own until the program draws
//   there; the corner is read every 0.5 ms.
// - CPU: seconds on the processor per second of the program's threads and of the X server's
//   (from /proc/PID/task/*/schedstat), over CPU_SECONDS while nothing else asks the server
//   anything, after one second to settle.
// - frames: for FRAME_SECONDS afterwards, a small box around the moving thing (whatever is
//   not black) is read every 2 ms and every change of its content counts as one frame; the
//   box follows the thing. These reads cost the server time, so they come after the CPU
//   figures.
// - wake-ups: over the same seconds as the CPU, how often a second each thread of the program
//   and of the X server went to sleep of its own accord (and so woke again), from each
//   thread's voluntary context switches: the totals, and each thread by name
//   ("name:rate,..."; a second thread of the same name as "name/2").
// - memory: the program's peak resident size (VmHWM) just before it is ended with SIGTERM.
//
// Prints one line of key=value figures; exits 2 when the program never showed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CornerSide = 16;
constexpr auto CornerPoll = std::chrono::microseconds(500);
constexpr auto FramePoll = std::chrono::milliseconds(2);
constexpr auto ShowTimeout = std::chrono::seconds(15);
constexpr auto SettleTime = std::chrono::seconds(1);
constexpr int BoxMargin = 48;

double MillisecondsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The pixels of an area of the root window, as 24-bit values row by row.
std::vector<unsigned long> Pixels(Display* display, const Area& area) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x)
            pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return pixels;
}

// The bounding box of the pixels that are not black in `area`, in screen coordinates.
std::optional<Area> Thing(const std::vector<unsigned long>& pixels, const Area& area) {
    int left = area.width, right = -1, top = area.height, bottom = -1;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            if (pixels[static_cast<size_t>(y * area.width + x)] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return std::nullopt;
    return Area{area.x + left, area.y + top, right - left + 1, bottom - top + 1};
}

// The box to watch around a thing, kept on the screen.
Area BoxAround(const Area& thing, const Area& screen) {
    const int width = std::min(screen.width, thing.width + 2 * BoxMargin);
    const int height = std::min(screen.height, thing.height + 2 * BoxMargin);
    const int x = std::clamp(thing.x - BoxMargin, 0, screen.width - width);
    const int y = std::clamp(thing.y - BoxMargin, 0, screen.height - height);
    return Area{x, y, width, height};
}

// Whether a thing has come within a few pixels of the box's edge (and the box must move).
bool NearEdge(const Area& thing, const Area& box, const Area& screen) {
    constexpr int Slack = 12;
    const bool left = thing.x - box.x < Slack && box.x > 0;
    const bool top = thing.y - box.y < Slack && box.y > 0;
    const bool right =
        box.x + box.width - (thing.x + thing.width) < Slack && box.x + box.width < screen.width;
    const bool bottom =
        box.y + box.height - (thing.y + thing.height) < Slack && box.y + box.height < screen.height;
    return left || top || right || bottom;
}

// Wake-ups a second of each thread between two counts, as "name:rate,name:rate", and their
// sum; a thread that came meanwhile counts from none.
std::pair<std::string, double> WakeupsPerSecond(const std::map<pid_t, ThreadSleeps>& before,
                                                const std::map<pid_t, ThreadSleeps>& after,
                                                double seconds) {
    std::string threads;
    std::map<std::string, int> seen;
    double total = 0;
    for (const auto& [id, thread] : after) {
        const auto earlier = before.find(id);
        const long sleeps = thread.sleeps - (earlier != before.end() ? earlier->second.sleeps : 0);
        const double rate = static_cast<double>(sleeps) / seconds;
        total += rate;
        std::string name = thread.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return c == ' ' || c == ',' || c == ':'; }, '_');
        if (const int count = ++seen[name]; count > 1)
            name += "/" + std::to_string(count);
        char figure[32];
        std::snprintf(figure, sizeof figure, ":%.1f", rate);
        threads += (threads.empty() ? "" : ",") + name + figure;
    }
    return {threads.empty() ? "-" : threads, total};
}

pid_t Start(char** command) {
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    return pid;
}

bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

struct FirstFrame {
    double mapMs = -1;
    double paintMs = -1;
};

FirstFrame WaitForFirstFrame(Display* display, const Area& corner,
                             const std::vector<unsigned long>& rootCorner, Clock::time_point start,
                             pid_t program) {
    FirstFrame first;
    while (Clock::now() - start < ShowTimeout && !Exited(program)) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && first.mapMs < 0)
                first.mapMs = MillisecondsSince(start);
        }
        if (Pixels(display, corner) != rootCorner) {
            first.paintMs = MillisecondsSince(start);
            XSync(display, False);
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify && first.mapMs < 0)
                    first.mapMs = MillisecondsSince(start);
            }
            return first;
        }
        std::this_thread::sleep_for(CornerPoll);
    }
    return first;
}

// Frames a second: changes of the watched box's content.
double FramesPerSecond(Display* display, const Area& screen, double seconds) {
    std::optional<Area> thing = Thing(Pixels(display, screen), screen);
    if (!thing)
        return -1;
    Area box = BoxAround(*thing, screen);
    std::vector<unsigned long> last = Pixels(display, box);
    int changes = 0;
    const auto start = Clock::now();
    while (MillisecondsSince(start) < seconds * 1000) {
        std::this_thread::sleep_for(FramePoll);
        std::vector<unsigned long> now = Pixels(display, box);
        if (now == last)
            continue;
        ++changes;
        thing = Thing(now, box);
        if (!thing) {
            // Lost: look over the whole screen (slow, so only then).
            thing = Thing(Pixels(display, screen), screen);
            if (!thing)
                return -1;
        }
        if (NearEdge(*thing, box, screen)) {
            box = BoxAround(*thing, screen);
            now = Pixels(display, box);
        }
        last = std::move(now);
    }
    return changes / (MillisecondsSince(start) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7 || std::strcmp(argv[5], "--") != 0) {
        std::fputs(
            "usage: side_by_side_probe DISPLAY XSERVER_PID CPU_SECONDS FRAME_SECONDS -- "
            "COMMAND [ARG ...]\n",
            stderr);
        return 1;
    }
    Display* display = XOpenDisplay(argv[1]);
    if (display == nullptr) {
        std::fprintf(stderr, "side_by_side_probe: cannot open display %s\n", argv[1]);
        return 1;
    }
    const pid_t server = std::stoi(argv[2]);
    const double cpuSeconds = std::stod(argv[3]);
    const double frameSeconds = std::stod(argv[4]);
    const int screenNumber = DefaultScreen(display);
    const Area screen{0, 0, DisplayWidth(display, screenNumber),
                      DisplayHeight(display, screenNumber)};
    const Area corner{0, 0, CornerSide, CornerSide};

    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const std::vector<unsigned long> rootCorner = Pixels(display, corner);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t program = Start(argv + 6);
    const FirstFrame first = WaitForFirstFrame(display, corner, rootCorner, start, program);
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    if (first.paintMs < 0) {
        std::fputs("side_by_side_probe: the program never drew on the screen\n", stderr);
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        return 2;
    }

    std::this_thread::sleep_for(SettleTime);
    const auto programSleeps = ThreadSleepCounts(program);
    const auto serverSleeps = ThreadSleepCounts(server);
    const double programBefore = CpuSeconds(program);
    const double serverBefore = CpuSeconds(server);
    const auto cpuStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(cpuSeconds));
    const double programAfter = CpuSeconds(program);
    const double serverAfter = CpuSeconds(server);
    const double wall = MillisecondsSince(cpuStart) / 1000;
    const auto programWakeups = WakeupsPerSecond(programSleeps, ThreadSleepCounts(program), wall);
    const auto serverWakeups = WakeupsPerSecond(serverSleeps, ThreadSleepCounts(server), wall);
    const double programCpu = (programAfter - programBefore) / wall;
    const double serverCpu = (serverAfter - serverBefore) / wall;

    const double frames = frameSeconds > 0 ? FramesPerSecond(display, screen, frameSeconds) : -1;
    const long peak = StatusKilobytes(program, "VmHWM:");
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);

    std::printf(
        "map_ms=%.1f first_frame_ms=%.1f client_cpu=%.5f xserver_cpu=%.5f frames_per_s=%.1f "
        "peak_kb=%ld client_wakeups=%.1f xserver_wakeups=%.1f client_threads=%s "
        "xserver_threads=%s\n",
        first.mapMs, first.paintMs, programCpu, serverCpu, frames, peak, programWakeups.second,
        serverWakeups.second, programWakeups.first.c_str(), serverWakeups.first.c_str());
    XCloseDisplay(display);
    return 0;
}
