// Starts `kestsss /c` on a display and measures, from before the start, the time until its
// setup dialog is mapped, and the program's peak resident memory then and a while later.
//
//   setup_map_watch DISPLAY PROGRAM RUNS
//
// Prints one line per run and a summary line "median_ms=... min_ms=... max_ms=...
// peak_kib=...". The environment (KESTSSS_WINDIR and so on) is the program's.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times a dialog's appearance from outside the program, by watching the X server for newly mapped
// windows with exactly this title. For each run, MeasureOne selects the events, forks the program,
// polls until the map or a ten-second deadline, then reads memory again before killing the child.
// The order matters because both memory figures come from the child's /proc entry, which must
// still describe a running process. A time of -1 marks a run without a map, and main gives up at
// the first one, so the summary covers successful runs only.
constexpr char Caption[] = "Kest's Screen Saver I v1.01";

// Skips the six characters of the key and lets strtol pass over the blanks and stop at the unit,
// so "VmHWM:    5120 kB" gives 5120. Returns -1 when the file cannot be opened or has no such
// line, as for a child that has exited but is not yet reaped.
long PeakKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

bool IsSetupDialog(Display* display, Window window) {
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) != 0 && name != nullptr;
    const bool matches = named && std::string(name) == Caption;
    if (name != nullptr) {
        XFree(name);
    }
    return matches;
}

struct Run {
    double milliseconds = -1;
    long peakAtMapKib = -1;
    long peakLaterKib = -1;
};

Run MeasureOne(Display* display, const char* program) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // True discards the events already queued, so a map left over from the previous run cannot end
    // this one. The round trip also puts the event selection in force before the program starts.
    XSync(display, True);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, "/c", static_cast<char*>(nullptr));
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // which could print earlier output twice.
        _exit(127);
    }
    Run run;
    const auto deadline = start + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && run.milliseconds < 0) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && IsSetupDialog(display, event.xmap.window)) {
                run.milliseconds = std::chrono::duration<double, std::milli>(
                                       std::chrono::steady_clock::now() - start)
                                       .count();
                run.peakAtMapKib = PeakKib(pid);
                // Leaves only the inner loop; the time set above then ends the outer one.
                break;
            }
        }
        usleep(200);
    }
    usleep(500000);
    run.peakLaterKib = PeakKib(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: setup_map_watch DISPLAY PROGRAM RUNS\n");
        return 2;
    }
    Display* display = XOpenDisplay(argv[1]);
    if (display == nullptr) {
        std::fprintf(stderr, "setup_map_watch: cannot open display %s\n", argv[1]);
        return 2;
    }
    // Text that is not a number gives 0 and is raised to 1, so the median below always has a value
    // to index.
    const int runs = std::max(1, std::atoi(argv[3]));
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        const Run run = MeasureOne(display, argv[2]);
        std::printf("run %d: mapped after %.1f ms, peak %ld KiB at the map, %ld KiB 0.5 s later\n",
                    i + 1, run.milliseconds, run.peakAtMapKib, run.peakLaterKib);
        if (run.milliseconds < 0) {
            std::fprintf(stderr, "setup_map_watch: the dialog was not mapped\n");
            return 1;
        }
        times.push_back(run.milliseconds);
        peak = std::max({peak, run.peakAtMapKib, run.peakLaterKib});
    }
    std::sort(times.begin(), times.end());
    // With an even count this takes the upper of the two middle values: of four runs, index 2, the
    // third smallest.
    std::printf("median_ms=%.1f min_ms=%.1f max_ms=%.1f peak_kib=%ld\n", times[times.size() / 2],
                times.front(), times.back(), peak);
    XCloseDisplay(display);
    return 0;
}
