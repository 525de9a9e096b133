// Starts one saver run and measures it from outside, for bench/guard_bench.sh:
// - covered: ms from just before the start to the map of the run's first window on the root
//   (a protected run's guard window, else the saver's own)
// - saver map: ms to the map of the saver's window ("Kest's Screen Saver I")
// - first frame: ms to the first pixel of the face on the black screen: rows 100 px apart
//   (the face is 125 px high, so one of them crosses it wherever it stands) read every 1 ms
// - then over CPU_SECONDS, after one second to settle: the processor seconds per second of
//   the started process (a protected run's guard) and of its child (the saver), from
//   /proc/PID/task/*/schedstat, and the started process's VmRSS and VmHWM.
//
//   guard_probe DISPLAY CPU_SECONDS -- PROGRAM [ARGUMENT...]
//
// Prints one line of key=value figures; exits 2 when no face showed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "process_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto ShowTimeout = std::chrono::seconds(10);
constexpr int RowPitch = 100;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

pid_t ChildOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/children");
    pid_t child = -1;
    in >> child;
    return child;
}

bool NamedSaver(Display* display, Window window) {
    char* name = nullptr;
    const bool saver = XFetchName(display, window, &name) != 0 && name != nullptr &&
                       std::strcmp(name, "Kest's Screen Saver I") == 0;
    if (name != nullptr)
        XFree(name);
    return saver;
}

bool FaceShows(Display* display, int width, int height) {
    const Window root = DefaultRootWindow(display);
    for (int y = RowPitch / 2; y < height; y += RowPitch) {
        XImage* row = XGetImage(display, root, 0, y, static_cast<unsigned>(width), 1, AllPlanes,
                                ZPixmap);
        if (row == nullptr)
            continue;
        bool lit = false;
        for (int x = 0; x < width && !lit; ++x)
            lit = (XGetPixel(row, x, 0) & 0xFFFFFF) != 0;
        XDestroyImage(row);
        if (lit)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fputs("guard_probe DISPLAY CPU_SECONDS -- PROGRAM [ARGUMENT...]\n", stderr);
        return 1;
    }
    Display* display = XOpenDisplay(argv[1]);
    if (display == nullptr)
        return 1;
    const double cpuSeconds = std::stod(argv[2]);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t program = fork();
    if (program == 0) {
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    double coveredMs = -1, saverMapMs = -1, frameMs = -1;
    while (frameMs < 0 && Clock::now() - start < ShowTimeout) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify)
                continue;
            if (coveredMs < 0)
                coveredMs = MillisecondsSince(start);
            if (saverMapMs < 0 && NamedSaver(display, event.xmap.window))
                saverMapMs = MillisecondsSince(start);
        }
        if (saverMapMs >= 0 && FaceShows(display, width, height))
            frameMs = MillisecondsSince(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (frameMs < 0) {
        kill(program, SIGTERM);
        waitpid(program, nullptr, 0);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const pid_t child = ChildOf(program);
    const double programBefore = CpuSeconds(program);
    const double childBefore = child > 0 ? CpuSeconds(child) : 0;
    std::this_thread::sleep_for(std::chrono::duration<double>(cpuSeconds));
    const double programCpu = (CpuSeconds(program) - programBefore) / cpuSeconds;
    const double childCpu = child > 0 ? (CpuSeconds(child) - childBefore) / cpuSeconds : 0;
    const long resident = StatusKilobytes(program, "VmRSS:");
    const long peak = StatusKilobytes(program, "VmHWM:");
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    std::printf("covered_ms=%.1f saver_map_ms=%.1f first_frame_ms=%.1f program_cpu=%.6f "
                "child_cpu=%.5f program_rss_kb=%ld program_peak_kb=%ld\n",
                coveredMs, saverMapMs, frameMs, programCpu, childCpu, resident, peak);
    return 0;
}
