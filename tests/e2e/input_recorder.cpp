// A desktop client for the escape tests, in one of three roles:
//   input_recorder record LOGFILE  a screen-sized orange window that takes the focus and
//                                  writes every key and button it receives to LOGFILE
//   input_recorder overlay         a screen-sized orange override-redirect window mapped on top
//   input_recorder hold            holds the keyboard and the pointer, as a VM viewer does
//   input_recorder hold-keyboard   holds the keyboard alone
//   input_recorder hold-pointer    holds the pointer alone
//   input_recorder offer LOGFILE   owns the primary selection and the clipboard, both "abc"
//                                  (the tests' password), and writes every request for them to
//                                  LOGFILE
//   input_recorder raise MS        a screen-sized orange override-redirect window mapped on top
//                                  and raised again every MS milliseconds, as a client that
//                                  fights for the top of the stack does
//   input_recorder unmap-overlay MS  unmaps the Composite overlay window every MS milliseconds
//                                  (and, holding it, keeps it from going when the run ends)
//   input_recorder compositor      holds the overlay window with an empty input shape, as a
//                                  compositor that paints there does, so that the pointer's
//                                  input goes through it to the windows below
// It runs until it is killed (the recorder also ends when a window manager closes it).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace {

constexpr unsigned long Orange = 0xFF8000;

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

[[noreturn]] void Hold(Display* display, bool keyboard, bool pointer) {
    const Window root = DefaultRootWindow(display);
    while ((keyboard && XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync,
                                      CurrentTime) != GrabSuccess) ||
           (pointer && XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime) != GrabSuccess)) {
        usleep(10000);
    }
    std::puts("held");
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}

// What the selections hold: the password of the tests' protected runs, as if the user had
// selected it before the screen locked.
constexpr char OfferedText[] = "abc";

void AnswerSelectionRequest(Display* display, const XSelectionRequestEvent& request) {
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.time = request.time;
    answer.property = request.property != None ? request.property : request.target;
    if (request.target == targets) {
        const Atom offered[] = {targets, utf8, XA_STRING};
        XChangeProperty(display, request.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 3);
    } else if (request.target == utf8 || request.target == XA_STRING) {
        XChangeProperty(display, request.requestor, answer.property, request.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(OfferedText),
                        static_cast<int>(std::strlen(OfferedText)));
    } else {
        answer.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    XFlush(display);
}

[[noreturn]] void Offer(Display* display, std::FILE* log) {
    const Window owner =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    for (const Atom selection : {XA_PRIMARY, XInternAtom(display, "CLIPBOARD", False)}) {
        XSetSelectionOwner(display, selection, owner, CurrentTime);
    }
    XSync(display, False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            char* selection = XGetAtomName(display, event.xselectionrequest.selection);
            char* target = XGetAtomName(display, event.xselectionrequest.target);
            std::fprintf(log, "request %s %s\n", selection, target);
            std::fflush(log);
            XFree(selection);
            XFree(target);
            AnswerSelectionRequest(display, event.xselectionrequest);
        }
    }
}

Window MakeWindow(Display* display, bool overrideRedirect, const char* name) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = Orange;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.event_mask = KeyPressMask | ButtonPressMask | StructureNotifyMask;
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), 0, 0,
        static_cast<unsigned>(DisplayWidth(display, screen)),
        static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput,
        CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(display, window, name);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapRaised(display, window);
    XFlush(display);
    return window;
}

void Record(Display* display, Window window, std::FILE* log) {
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case MapNotify:
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                break;
            case KeyPress: {
                const KeySym symbol = XLookupKeysym(&event.xkey, 0);
                const char* name = XKeysymToString(symbol);
                std::fprintf(log, "key %s\n", name != nullptr ? name : "?");
                break;
            }
            case ButtonPress:
                std::fprintf(log, "button %u\n", event.xbutton.button);
                break;
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                    std::fputs("closed\n", log);
                    std::fflush(log);
                    return;
                }
                break;
            default:
                break;
        }
        std::fflush(log);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(
            "usage: input_recorder record LOGFILE | overlay | hold[-keyboard|-pointer] | "
            "offer LOGFILE | raise MS | unmap-overlay MS | compositor\n",
            stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("input_recorder: no display\n", stderr);
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    const std::string_view role = argv[1];
    if (role == "hold" || role == "hold-keyboard" || role == "hold-pointer") {
        Hold(display, role != "hold-pointer", role != "hold-keyboard");
    }
    if (role == "overlay") {
        MakeWindow(display, true, "kestsss-overlay");
        for (;;) {
            pause();
        }
    }
    if (role == "compositor") {
        const Window overlay = XCompositeGetOverlayWindow(display, DefaultRootWindow(display));
        const XserverRegion empty = XFixesCreateRegion(display, nullptr, 0);
        XFixesSetWindowShapeRegion(display, overlay, ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(display, empty);
        XSync(display, False);
        std::puts("compositing");
        std::fflush(stdout);
        for (;;) {
            pause();
        }
    }
    if (role == "unmap-overlay" && argc >= 3) {
        const Window overlay = XCompositeGetOverlayWindow(display, DefaultRootWindow(display));
        const long interval = std::strtol(argv[2], nullptr, 10);
        std::puts("unmapping");
        std::fflush(stdout);
        for (;;) {
            XUnmapWindow(display, overlay);
            XFlush(display);
            usleep(static_cast<useconds_t>(interval * 1000));
        }
    }
    if (role == "raise" && argc >= 3) {
        const Window window = MakeWindow(display, true, "kestsss-raiser");
        const long interval = std::strtol(argv[2], nullptr, 10);
        for (;;) {
            XRaiseWindow(display, window);
            XFlush(display);
            usleep(static_cast<useconds_t>(interval * 1000));
        }
    }
    if ((role != "record" && role != "offer") || argc < 3) {
        return 2;
    }
    std::FILE* log = std::fopen(argv[2], "a");
    if (log == nullptr) {
        return 1;
    }
    if (role == "offer") {
        Offer(display, log);
    }
    Record(display, MakeWindow(display, false, "kestsss-recorder"), log);
    return 0;
}
