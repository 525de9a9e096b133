// The least a saver tick can cost on this machine: the side-by-side benchmark's floor for the
// saver's movement. A bare xcb program that covers the screen black and bounces a face-sized
// picture in its border of background, doing no more than a correct saver must:
//
// - one thread, asleep in one epoll over a timerfd with absolute 10 ms deadlines (a late tick
//   does not shift the ones after it), the X connection and the settings watch;
// - the settings: an inotify watch on the directory of control.ini tells of every change of
//   it without a look at the file; only where the file system does not report changes (a
//   network or FUSE file system, as statfs tells) is the file stat'ed every tick;
// - one CopyArea and one flush a tick, and no request that waits for a reply.
//
// Nothing of the program's own code.
//
//   tick_floor CONTROL_INI
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr long StepNanoseconds = 10'000'000;
constexpr int Step = 5;
constexpr std::uint16_t FaceWidth = 100;
constexpr std::uint16_t FaceHeight = 125;

// File systems whose changes by other machines or by a user-space server reach no inotify
// watch here.
bool ReportsNoChanges(const std::string& directory) {
    constexpr std::array<long, 9> Remote{
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x65735546,  // FUSE
        0x73757245,  // Coda
        0x6B414653,  // AFS
        0x01021997,  // 9P
        0x00C36400,  // Ceph
    };
    struct statfs about {};
    if (statfs(directory.c_str(), &about) != 0)
        return true;
    for (const long type : Remote) {
        if (static_cast<long>(about.f_type) == type)
            return true;
    }
    return false;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// One axis of the bounce: moves by `direction` and turns at either end.
void Bounce(int& place, int& direction, int limit) {
    place += direction * Step;
    if (place <= 0 || place >= limit) {
        direction = -direction;
    }
}

// The first deadline one step from now; the timer then keeps the absolute 10 ms marks.
int StartTimer() {
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec marks{};
    clock_gettime(CLOCK_MONOTONIC, &marks.it_value);
    marks.it_value.tv_nsec += StepNanoseconds;
    if (marks.it_value.tv_nsec >= 1'000'000'000) {
        marks.it_value.tv_nsec -= 1'000'000'000;
        ++marks.it_value.tv_sec;
    }
    marks.it_interval.tv_nsec = StepNanoseconds;
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &marks, nullptr);
    return timer;
}

// The settings watch: every change of the file's name in its directory, and a move or
// removal of the directory itself. The floor only drains it, as the saver would read the
// file afresh then.
int WatchSettings(const std::string& file) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, DirectoryOf(file).c_str(),
                      IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF);
    return watch;
}

void Drain(int fd) {
    alignas(inotify_event) char events[4096];
    while (read(fd, events, sizeof events) > 0) {
    }
}

void Listen(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tick_floor CONTROL_INI\n");
        return 2;
    }
    const std::string settings = argv[1];
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "tick_floor: no X server\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t windowValues[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      windowValues);
    xcb_map_window(c, window);

    // The face: white, in a black border as wide as a step.
    const auto width = static_cast<std::uint16_t>(FaceWidth + 2 * Step);
    const auto height = static_cast<std::uint16_t>(FaceHeight + 2 * Step);
    const xcb_pixmap_t face = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, face, window, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t gcValues[] = {screen->black_pixel, 0};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    const xcb_rectangle_t all{0, 0, width, height};
    xcb_poly_fill_rectangle(c, face, gc, 1, &all);
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &screen->white_pixel);
    const xcb_rectangle_t inner{Step, Step, FaceWidth, FaceHeight};
    xcb_poly_fill_rectangle(c, face, gc, 1, &inner);
    xcb_flush(c);

    const bool statEveryTick = ReportsNoChanges(DirectoryOf(settings));
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    const int timer = StartTimer();
    const int watch = WatchSettings(settings);
    const int x11 = xcb_get_file_descriptor(c);
    Listen(epoll, timer);
    Listen(epoll, watch);
    Listen(epoll, x11);

    int x = 0;
    int y = 0;
    int dx = 1;
    int dy = 1;
    for (;;) {
        std::array<epoll_event, 3> ready{};
        const int count = epoll_wait(epoll, ready.data(), ready.size(), -1);
        bool tick = false;
        for (int i = 0; i < count; ++i) {
            const int fd = ready[static_cast<size_t>(i)].data.fd;
            if (fd == timer) {
                std::uint64_t expirations = 0;
                tick = read(timer, &expirations, sizeof expirations) > 0;
            } else if (fd == watch) {
                Drain(watch);
            } else {
                while (xcb_generic_event_t* event = xcb_poll_for_event(c))
                    std::free(event);
            }
        }
        if (xcb_connection_has_error(c) != 0)
            return 0;
        if (!tick)
            continue;
        if (statEveryTick) {
            struct stat status {};
            stat(settings.c_str(), &status);
        }
        Bounce(x, dx, screen->width_in_pixels - width);
        Bounce(y, dy, screen->height_in_pixels - height);
        xcb_copy_area(c, face, window, gc, 0, 0, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), width, height);
        xcb_flush(c);
    }
}
