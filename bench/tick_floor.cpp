// The least a saver tick must cost on this machine: the side-by-side benchmark's floor for
// the saver's movement. A bare xcb program that covers the screen black and, every 10 ms on
// the kernel's clock, does what each of the saver's steps must: one stat of control.ini (a
// settings read of a file that has not changed) and one copy of a face-sized picture in its
// border of background, bouncing. Nothing of the program's own code.
//
//   tick_floor CONTROL_INI
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

constexpr long StepNanoseconds = 10'000'000;
constexpr int Step = 5;
constexpr std::uint16_t FaceWidth = 100;
constexpr std::uint16_t FaceHeight = 125;

void NextMark(timespec& due) {
    due.tv_nsec += StepNanoseconds;
    if (due.tv_nsec >= 1'000'000'000) {
        due.tv_nsec -= 1'000'000'000;
        ++due.tv_sec;
    }
}

// One axis of the bounce: moves by `direction` and turns at either end.
void Bounce(int& place, int& direction, int limit) {
    place += direction * Step;
    if (place <= 0 || place >= limit) {
        direction = -direction;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tick_floor CONTROL_INI\n");
        return 2;
    }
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

    int x = 0;
    int y = 0;
    int dx = 1;
    int dy = 1;
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (;;) {
        NextMark(due);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        struct stat status {};
        stat(argv[1], &status);
        Bounce(x, dx, screen->width_in_pixels - width);
        Bounce(y, dy, screen->height_in_pixels - height);
        xcb_copy_area(c, face, window, gc, 0, 0, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), width, height);
        xcb_flush(c);
        if (xcb_connection_has_error(c) != 0) {
            return 0;
        }
    }
}
