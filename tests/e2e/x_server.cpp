/*
 * Runs a private Xvfb for a test and asks it questions over one Xlib connection that lives as long
 * as the object. The constructor starts the process, reads the display number from a pipe and only
 * then connects, since the number names the display. Window searches walk the tree below a root
 * window, and those that cover the overlay go on with what OverlayChildren returns. Requests that
 * change the server's state are followed by XSync, so the server has handled them when the method
 * returns. WatchNewWindows and NewWindowsSinceWatch share a counter and the connection's event
 * queue, and the first has to come before the second.
 */
#include "e2e/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>

namespace kestsss::e2e {
namespace {

// Limits each wait for more bytes, not the whole start: a number that arrives in pieces starts the
// time over.
constexpr int ServerStartMilliseconds = 10000;
constexpr auto ServerStopTimeout = std::chrono::seconds(5);

// A window may go between listing it and asking for its attributes; Xlib's default handler
// would end the test program for that.
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib ignores this value. The failed call still tells its caller, for example by returning 0
    // or a null pointer, so results have to be checked where they are used.
    return 0;
}

// Reads the display number that Xvfb writes to its -displayfd descriptor once it listens.
std::string ReadDisplayNumber(int descriptor) {
    std::string number;
    pollfd waiting{descriptor, POLLIN, 0};
    // Only the newline shows that the number is complete: a read may bring "1" and the next
    // "07\n", and stopping after the first would name another display.
    while (number.find('\n') == std::string::npos &&
           poll(&waiting, 1, ServerStartMilliseconds) > 0) {
        char buffer[16];
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        // 0 is the end of the pipe, which comes when the server exits without having written a
        // full line.
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(got));
    }
    if (number.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not report a display number");
    }
    return number.substr(0, number.find('\n'));
}

// Counts the zero bits below the mask's lowest set bit: 0xFF0000 gives 16, 0xFF gives 0. A zero
// mask also gives 0; without the test for it the loop would not end.
int MaskShift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Pixel 0x123456 with mask 0x00FF00 leaves 0x3400, which shifted by 8 is 0x34. The cast keeps
// eight bits, enough for the channels of a 24-bit screen.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    return static_cast<std::uint8_t>((pixel & mask) >> MaskShift(mask));
}

// Must not be 0: that is CurrentTime, which the server takes as now, and the grab could then
// succeed.
constexpr Time BeforeAnyGrab = 1;

// A device frozen by another client's grab counts as held too. GrabInvalidTime, the answer for a
// free device, gives false.
bool GrabbedElsewhere(int result) {
    return result == AlreadyGrabbed || result == GrabFrozen;
}

}  // namespace

XServer::XServer(ScreenSize size, const std::filesystem::path& logFile,
                 const std::vector<ScreenSize>& otherScreens, bool composite)
    : size_(size) {
    int numberPipe[2];
    // O_CLOEXEC keeps both ends from leaking into programs started later; Xvfb gets the write end
    // through passedDescriptor.
    if (pipe2(numberPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string screen =
        std::to_string(size.width) + "x" + std::to_string(size.height) + "x24";
    // -noreset keeps the server's settings (the screen-saver timeout) when its last client
    // goes, as a desktop's server does.
    ChildOptions options;
    // The 3 after -displayfd is a descriptor number in the child, so the passed descriptor has to
    // be open there as 3.
    options.arguments = {"Xvfb", "-displayfd", "3", "-noreset", "-nolisten",
                         "tcp",  "-screen",    "0", screen};
    if (!composite) {
        options.arguments.insert(options.arguments.end(), {"-extension", "Composite"});
    }
    // Screen 0 is `size`, so otherScreens[0] becomes "-screen 1" and is reached as ":N.1".
    for (std::size_t i = 0; i < otherScreens.size(); ++i) {
        options.arguments.insert(options.arguments.end(),
                                 {"-screen", std::to_string(i + 1),
                                  std::to_string(otherScreens[i].width) + "x" +
                                      std::to_string(otherScreens[i].height) + "x24"});
    }
    options.environment = InheritedEnvironment({});
    options.outputFile = logFile;
    options.passedDescriptor = numberPipe[1];
    server_ = std::make_unique<ChildProcess>(options);
    // This copy has to be closed before reading. While it is open, the pipe has no end even if
    // Xvfb dies, and the read would wait out its full time.
    close(numberPipe[1]);
    const std::string number = ReadDisplayNumber(numberPipe[0]);
    close(numberPipe[0]);
    displayName_ = ":" + number;
    // The handler belongs to the whole process, not to this connection: it also covers other
    // displays the test program opens.
    XSetErrorHandler(IgnoreXError);
    display_ = XOpenDisplay(displayName_.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open display " + displayName_);
    }
}

XServer::~XServer() {
    // Closed while the server still runs: closing talks to the server, and a lost connection makes
    // Xlib end the program, which IgnoreXError does not prevent.
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
    server_->Signal(SIGTERM);
    server_->WaitForExit(ServerStopTimeout);
}

namespace {

Screenshot CaptureOf(Display* display, Window root, const Box& area);

}  // namespace

Screenshot XServer::Capture(const Box& area) const {
    return CaptureOf(display_, DefaultRootWindow(display_), area);
}

int XServer::XScreens() const {
    return ScreenCount(display_);
}

std::string XServer::ScreenDisplayName(int screen) const {
    return displayName_ + "." + std::to_string(screen);
}

Screenshot XServer::CaptureScreen(int screen) const {
    // Asks the connection for the size, because size_ holds only that of screen 0.
    const Box area{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
    return CaptureOf(display_, RootWindow(display_, screen), area);
}

namespace {

// Fetches the area in one request and splits each pixel by the image's own channel masks. The area
// has to lie within the root window: otherwise the server refuses, XGetImage returns null and this
// throws.
Screenshot CaptureOf(Display* display_, Window root, const Box& area) {
    XImage* image =
        XGetImage(display_, root, area.left, area.top, static_cast<unsigned>(area.width),
                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("XGetImage failed");
    }
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(area.width * area.height));
    // Row by row from the top left: in an area 3 wide, the pixel at x 1, y 2 gets index 2 * 3 + 1
    // = 7. x and y count from the area's corner, not the screen's.
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.push_back({Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                              Channel(pixel, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return Screenshot(area, std::move(pixels));
}

}  // namespace

int XServer::ScreenSaverTimeout() const {
    int timeout = 0;
    int interval = 0;
    int blanking = 0;
    int exposures = 0;
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    return timeout;
}

void XServer::SetScreenSaverTimeout(int seconds) const {
    int timeout = 0;
    int interval = 0;
    int blanking = 0;
    int exposures = 0;
    // XSetScreenSaver sets all four values at once, so the other three are read first and written
    // back unchanged. A timeout of 0 turns the saver off.
    XGetScreenSaver(display_, &timeout, &interval, &blanking, &exposures);
    XSetScreenSaver(display_, seconds, interval, blanking, exposures);
    XSync(display_, False);
}

bool XServer::ScreenSaverShowing() const {
    XScreenSaverInfo info{};
    // The query gives 0 when the server lacks the extension, which counts as not showing, as does
    // a saver that is disabled.
    return XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info) != 0 &&
           info.state == ScreenSaverOn;
}

void XServer::ResetIdleTime() const {
    XResetScreenSaver(display_);
    XSync(display_, False);
}

bool XServer::PointerBlank() const {
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display_, &eventBase, &errorBase)) {
        throw std::runtime_error("the X server has no XFIXES");
    }
    XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
    // Without an image nothing is known about the pointer, so it is not reported as blank.
    if (cursor == nullptr) {
        return false;
    }
    bool blank = true;
    const std::size_t count = static_cast<std::size_t>(cursor->width) * cursor->height;
    // Only the alpha byte counts: 0x00FFFFFF is invisible despite its colour, while 0x01000000
    // already makes the pointer visible.
    for (std::size_t i = 0; i < count; ++i) {
        // Each pixel is 32-bit ARGB, whatever the width of the array's elements.
        blank = blank && ((cursor->pixels[i] >> 24) & 0xFF) == 0;
    }
    XFree(cursor);
    return blank;
}

// The grab requests ask with a time before any grab the server has seen: answered
// AlreadyGrabbed while another client holds the device and GrabInvalidTime while none does,
// they never take it, so that asking never keeps the program from taking it at that moment.
bool XServer::KeyboardGrabbedElsewhere() const {
    const int result = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync,
                                     GrabModeAsync, BeforeAnyGrab);
    // Should the grab succeed all the same, it is given back, and XSync makes sure the server has
    // released it before the caller goes on.
    if (result == GrabSuccess) {
        XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
    }
    return GrabbedElsewhere(result);
}

bool XServer::PointerGrabbedElsewhere() const {
    // The 0 asks for no pointer events; the two None values leave the pointer unconfined and its
    // image as it is.
    const int result = XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync,
                                    GrabModeAsync, None, None, BeforeAnyGrab);
    if (result == GrabSuccess) {
        XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
    }
    return GrabbedElsewhere(result);
}

// Runs xrandr once for each area and stops at the first failure; monitors set before that stay in
// place.
bool XServer::SetMonitors(const std::vector<Box>& monitors) const {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Box& m = monitors[i];
        // RandR wants a physical size too: about 96 dots per inch.
        const std::string geometry = std::to_string(m.width) + "/" + std::to_string(m.width / 4) +
                                     "x" + std::to_string(m.height) + "/" +
                                     std::to_string(m.height / 4) + "+" + std::to_string(m.left) +
                                     "+" + std::to_string(m.top);
        ChildOptions options;
        // Xvfb's one output, "screen", goes to the first monitor; the others have none.
        options.arguments = {"xrandr", "--setmonitor", "kestsss-" + std::to_string(i), geometry,
                             i == 0 ? "screen" : "none"};
        options.environment = InheritedEnvironment({"DISPLAY"});
        // Points xrandr at this server instead of the display the tests were started on.
        options.environment.push_back("DISPLAY=" + displayName_);
        const auto status = RunToEnd(options, std::chrono::seconds(10));
        if (!status || !status->exited || status->code != 0) {
            return false;
        }
    }
    return true;
}

namespace {

// Takes the attributes from the caller, whose successful query has shown that the window still
// existed. The position is relative to the window's parent.
TopLevelWindow Describe(Display* display_, Window child, const XWindowAttributes& attributes) {
    TopLevelWindow window;
    window.id = child;
    window.geometry = {attributes.x, attributes.y, attributes.width, attributes.height};
    // A mapped window below an unmapped ancestor is IsUnviewable and gives false.
    window.viewable = attributes.map_state == IsViewable;
    char* name = nullptr;
    if (XFetchName(display_, child, &name) != 0 && name != nullptr) {
        window.name = name;
        XFree(name);
    }
    return window;
}

}  // namespace

std::vector<TopLevelWindow> XServer::TopLevelWindowsWithOverlay() const {
    std::vector<TopLevelWindow> windows = TopLevelWindows();
    // The overlay window covers the screen from its top left corner, so positions inside it
    // compare directly with those of the root's children.
    for (const unsigned long child : OverlayChildren()) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, child, &attributes) != 0) {
            windows.push_back(Describe(display_, child, attributes));
        }
    }
    return windows;
}

// Lists direct children only, in the order of XQueryTree, lowest in the stack first. Under a
// window manager that puts clients into frames, the entries are the frames.
std::vector<TopLevelWindow> XServer::TopLevelWindows() const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<TopLevelWindow> windows;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
        return windows;
    }
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, children[i], &attributes) == 0) {
            continue;
        }
        TopLevelWindow window;
        window.id = children[i];
        window.geometry = {attributes.x, attributes.y, attributes.width, attributes.height};
        window.viewable = attributes.map_state == IsViewable;
        char* name = nullptr;
        if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
            window.name = name;
            XFree(name);
        }
        windows.push_back(window);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return windows;
}

namespace {

// Searches depth first: a child is tested before its descendants, and its whole subtree before the
// next sibling. Windows that are not mapped match too, unlike in CollectShownBelow.
std::optional<TopLevelWindow> FindBelow(Display* display, Window parentWindow,
                                        const std::string& name) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parentWindow, &root, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    // Copied so that Xlib's array can be freed before the recursion and its early returns. Without
    // children the pointer is null and the count 0, which gives an empty vector.
    const std::vector<Window> below(children, children + count);
    if (children != nullptr) {
        XFree(children);
    }
    for (const Window child : below) {
        char* childName = nullptr;
        const bool named = XFetchName(display, child, &childName) != 0 && childName != nullptr;
        const bool match = named && name == childName;
        if (childName != nullptr) {
            XFree(childName);
        }
        XWindowAttributes attributes{};
        // A match that has gone by now is passed over, and the search goes on.
        if (match && XGetWindowAttributes(display, child, &attributes) != 0) {
            return TopLevelWindow{
                child, name, Box{attributes.x, attributes.y, attributes.width, attributes.height},
                attributes.map_state == IsViewable};
        }
        if (auto found = FindBelow(display, child, name)) {
            return found;
        }
    }
    return std::nullopt;
}

// Appends to `found` without clearing it, so calls for several subtrees can build one list.
void CollectShownBelow(Display* display, Window parentWindow, const std::string& name,
                       std::vector<TopLevelWindow>& found) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parentWindow, &root, &parent, &children, &count) == 0) {
        return;
    }
    const std::vector<Window> below(children, children + count);
    if (children != nullptr) {
        XFree(children);
    }
    for (const Window child : below) {
        XWindowAttributes attributes{};
        // Skips the whole subtree: nothing below a window that is not viewable can be viewable.
        if (XGetWindowAttributes(display, child, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        char* childName = nullptr;
        if (XFetchName(display, child, &childName) != 0 && childName != nullptr) {
            if (name == childName) {
                // Added before the descent, so a window comes before the windows inside it;
                // ShownWindowNamed relies on this order.
                found.push_back(TopLevelWindow{
                    child, name,
                    Box{attributes.x, attributes.y, attributes.width, attributes.height}, true});
            }
            XFree(childName);
        }
        CollectShownBelow(display, child, name, found);
    }
}

// `window` itself when it is named `name`, or the first one so named below it.
std::optional<TopLevelWindow> FindOneOrBelow(Display* display, Window window,
                                             const std::string& name) {
    char* childName = nullptr;
    const bool named = XFetchName(display, window, &childName) != 0 && childName != nullptr;
    const bool match = named && name == childName;
    if (childName != nullptr) {
        XFree(childName);
    }
    XWindowAttributes attributes{};
    if (match && XGetWindowAttributes(display, window, &attributes) != 0) {
        return TopLevelWindow{window, name,
                              Box{attributes.x, attributes.y, attributes.width, attributes.height},
                              attributes.map_state == IsViewable};
    }
    return FindBelow(display, window, name);
}

// CollectShownBelow looks only at the windows below the one it is given. The overlay's children
// are starting points themselves, so each is tested here first.
void CollectShownOneOrBelow(Display* display, Window window, const std::string& name,
                            std::vector<TopLevelWindow>& found) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return;
    }
    char* childName = nullptr;
    if (XFetchName(display, window, &childName) != 0 && childName != nullptr) {
        if (name == childName) {
            found.push_back(TopLevelWindow{
                window, name, Box{attributes.x, attributes.y, attributes.width, attributes.height},
                true});
        }
        XFree(childName);
    }
    CollectShownBelow(display, window, name, found);
}

}  // namespace

std::vector<unsigned long> XServer::OverlayChildren() const {
    int eventBase = 0;
    int errorBase = 0;
    // A server started without Composite has no overlay window, so there is nothing to list.
    if (!XCompositeQueryExtension(display_, &eventBase, &errorBase)) {
        return {};
    }
    const Window overlay = XCompositeGetOverlayWindow(display_, DefaultRootWindow(display_));
    std::vector<unsigned long> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (overlay != 0 && XQueryTree(display_, overlay, &root, &parent, &children, &count) != 0) {
        found.assign(children, children + count);
        if (children != nullptr) {
            XFree(children);
        }
    }
    // Each successful get needs one release, also when listing failed. It comes after XQueryTree,
    // since letting go of the last hold may take the overlay window away.
    if (overlay != 0) {
        XCompositeReleaseOverlayWindow(display_, overlay);
    }
    XSync(display_, False);
    return found;
}

std::optional<TopLevelWindow> XServer::FindWindow(const std::string& name) const {
    // The overlay's windows are asked for only when nothing below the root matches, so a root
    // window's match wins over one lying above it.
    if (auto found = FindBelow(display_, DefaultRootWindow(display_), name)) {
        return found;
    }
    for (const unsigned long child : OverlayChildren()) {
        if (auto found = FindOneOrBelow(display_, child, name)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<TopLevelWindow> XServer::FindWindowOnScreen(int screen,
                                                          const std::string& name) const {
    // Leaves out the overlay window, even for screen 0.
    return FindBelow(display_, RootWindow(display_, screen), name);
}

std::vector<TopLevelWindow> XServer::ShownWindowsNamed(const std::string& name) const {
    std::vector<TopLevelWindow> found;
    CollectShownBelow(display_, DefaultRootWindow(display_), name, found);
    for (const unsigned long child : OverlayChildren()) {
        CollectShownOneOrBelow(display_, child, name, found);
    }
    return found;
}

std::optional<TopLevelWindow> XServer::ShownWindowNamed(const std::string& name) const {
    std::vector<TopLevelWindow> found = ShownWindowsNamed(name);
    if (found.empty()) {
        return std::nullopt;
    }
    // The list runs from lowest to highest, so the last entry is the topmost match.
    return found.back();
}

void XServer::WatchNewWindows() const {
    // This mask reports other changes to the root's children as well, such as mapping and moving;
    // NewWindowsSinceWatch picks out the creations.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
    newWindows_ = 0;
}

int XServer::NewWindowsSinceWatch() const {
    // Brings in the events of everything the server has handled so far. False keeps them in the
    // queue; True would throw them away uncounted.
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // The count adds up over calls: 2 new windows, then 1 more, give 2 and then 3. A window
        // destroyed meanwhile still counts.
        newWindows_ += event.type == CreateNotify ? 1 : 0;
    }
    return newWindows_;
}

void XServer::SendCloseRequest(unsigned long window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    // 32 makes the data five long values, of which the first names the protocol and the second is
    // the time.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it selected. XSync waits for the server, not for that client to act.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

}  // namespace kestsss::e2e
