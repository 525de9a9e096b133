// Follows the saver's built-in face across an X screen from outside and measures how fast it
// steps and what the saver and the X server spend on it.
//
//   saver_face_track DISPLAY SECONDS SAVER_PID XSERVER_PID
//
// Finds the face, then takes a thin band of the screen through it every few milliseconds and
// notes its leftmost stroke column. Run with "Method" "Horizontal" and "Speed" "1", the
// face moves exactly one pixel a step, so pixels travelled per second is steps per second.
// Prints one line of key=value figures; exits 2 when no face shows.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto FindTimeout = std::chrono::seconds(10);
constexpr auto SampleInterval = std::chrono::milliseconds(50);
constexpr int BandRows = 8;

// The face's stroke colours (hair, mouth, eyes, ears) as 24-bit pixel values.
bool IsFaceColour(unsigned long pixel) {
    const unsigned long rgb = pixel & 0xFFFFFF;
    return rgb == 0x00FFFF || rgb == 0xFFFF00 || rgb == 0x00FF00 || rgb == 0xFF00FF;
}

struct Band {
    int top = 0;
    int rows = 0;
};

XImage* Grab(Display* display, int top, int rows) {
    const int width = DisplayWidth(display, DefaultScreen(display));
    return XGetImage(display, DefaultRootWindow(display), 0, top, static_cast<unsigned>(width),
                     static_cast<unsigned>(rows), AllPlanes, ZPixmap);
}

// The rows around the screen row that holds the most stroke pixels.
std::optional<Band> FindFaceBand(Display* display) {
    const int height = DisplayHeight(display, DefaultScreen(display));
    XImage* image = Grab(display, 0, height);
    if (image == nullptr) {
        return std::nullopt;
    }
    int bestRow = -1;
    int bestCount = 0;
    for (int y = 0; y < image->height; ++y) {
        int count = 0;
        for (int x = 0; x < image->width; ++x) {
            count += IsFaceColour(XGetPixel(image, x, y)) ? 1 : 0;
        }
        if (count > bestCount) {
            bestCount = count;
            bestRow = y;
        }
    }
    XDestroyImage(image);
    if (bestRow < 0) {
        return std::nullopt;
    }
    const int top = std::max(0, std::min(bestRow - BandRows / 2, height - BandRows));
    return Band{top, BandRows};
}

std::optional<int> LeftmostStroke(Display* display, const Band& band) {
    XImage* image = Grab(display, band.top, band.rows);
    if (image == nullptr) {
        return std::nullopt;
    }
    std::optional<int> left;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width && (!left || x < *left); ++x) {
            if (IsFaceColour(XGetPixel(image, x, y))) {
                left = x;
            }
        }
    }
    XDestroyImage(image);
    return left;
}

// CPU seconds of a process so far, from its threads' scheduler statistics: nanoseconds on
// the processor, where /proc/PID/stat counts in whole clock ticks (10 ms), too coarse for a
// process that uses a few ticks a second. Falls back to the ticks without schedstat.
double CpuSeconds(pid_t pid) {
    const std::string process = "/proc/" + std::to_string(pid);
    double nanoseconds = 0;
    bool any = false;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        double onCpu = 0;
        if (in >> onCpu) {
            nanoseconds += onCpu;
            any = true;
        }
    }
    if (any) {
        return nanoseconds / 1e9;
    }
    std::ifstream in(process + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The command name may hold blanks; the fields after it are plain numbers.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values;
    std::string value;
    while (fields >> value) {
        values.push_back(value);
    }
    if (values.size() < 13) {
        return 0;
    }
    // utime and stime are the 14th and 15th fields of the whole line.
    const double ticks = std::stod(values[11]) + std::stod(values[12]);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: saver_face_track DISPLAY SECONDS SAVER_PID XSERVER_PID\n", stderr);
        return 1;
    }
    Display* display = XOpenDisplay(argv[1]);
    if (display == nullptr) {
        std::fprintf(stderr, "saver_face_track: cannot open display %s\n", argv[1]);
        return 1;
    }
    const double seconds = std::stod(argv[2]);
    const pid_t saver = std::stoi(argv[3]);
    const pid_t server = std::stoi(argv[4]);

    std::optional<Band> band;
    const auto findDeadline = Clock::now() + FindTimeout;
    while (!(band = FindFaceBand(display)) && Clock::now() < findDeadline) {
        std::this_thread::sleep_for(SampleInterval);
    }
    if (!band) {
        std::fputs("saver_face_track: no face on the screen\n", stderr);
        return 2;
    }

    const double saverCpuStart = CpuSeconds(saver);
    const double serverCpuStart = CpuSeconds(server);
    const auto start = Clock::now();
    const std::optional<int> firstLeft = LeftmostStroke(display, *band);
    auto lastTime = start;
    int lastLeft = firstLeft.value_or(-1);
    int samples = 0;
    // Sampling stops at the end of the time, or when the face turns or leaves the band.
    while (firstLeft && SecondsBetween(start, Clock::now()) < seconds) {
        std::this_thread::sleep_for(SampleInterval);
        const std::optional<int> left = LeftmostStroke(display, *band);
        const auto now = Clock::now();
        if (!left || *left < lastLeft) {
            break;
        }
        lastLeft = *left;
        lastTime = now;
        ++samples;
    }
    const auto end = Clock::now();
    const double wall = SecondsBetween(start, end);
    const double saverCpu = (CpuSeconds(saver) - saverCpuStart) / wall;
    const double serverCpu = (CpuSeconds(server) - serverCpuStart) / wall;
    const double tracked = SecondsBetween(start, lastTime);
    const double steps = tracked > 0 ? (lastLeft - firstLeft.value_or(0)) / tracked : 0;
    std::printf(
        "seconds=%.2f samples=%d travelled=%d steps_per_second=%.1f saver_cpu=%.4f "
        "xserver_cpu=%.4f\n",
        tracked, samples, lastLeft - firstLeft.value_or(0), steps, saverCpu, serverCpu);
    XCloseDisplay(display);
    return 0;
}
