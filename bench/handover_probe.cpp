// The instruments of bench/handover_bench.sh on one X server, each on a connection of its own:
// - a grab probe: tries XGrabKeyboard on the root every millisecond and lets go at once, as a
//   program waiting for its chance would; the longest unbroken stretch of tries that got the
//   grab (from the first of them to one try past the last, no failed try between) is the
//   longest time the keyboard was free
// - a typist: presses and releases "q" through XTest every KEY_MS, while typing is on
// - a watcher: tells when the guard's new saver is up, that is its X client (found by the
//   process id through the X-Resource extension) has a viewable window anywhere in the tree,
//   top-level or not, and the keyboard cannot be grabbed
//
//   handover_probe KEY_MS      (the display from DISPLAY)
//
// Commands on standard input, one a line; each is answered with one line on standard output:
//   type on | type off          typing starts or stops; "off" answers once the last key's
//                               release has reached the server
//   segment LABEL               a new stretch of the bench begins, its grab figures its own
//   close                       ends it: "closed LABEL longest_us=N free_tries=N tries=N typed=N
//                               length_us=N"
//   await GUARD OLD TIMEOUT_MS  waits until GUARD has a saver child other than pid OLD that is
//                               up: "up MS SAVER WINDOW" (MS from the command on), else "none"
//   window SAVER                a viewable window of that process's client: "window ID", or
//                               "window 0"
//   quit
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto ProbeInterval = 1ms;
constexpr auto AwaitPoll = 5ms;
// The keyboard counts as held once the probe's tries have all failed for this long: one
// failed try may fall between two grabs of the guard's hand-over.
constexpr auto HeldFor = 20ms;

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

Display* Connect() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "handover_probe: cannot open the display\n";
        std::exit(2);
    }
    return display;
}

// What the probe found in the current segment of the bench.
struct Segment {
    std::string label;
    Clock::time_point opened = Clock::now();
    std::chrono::microseconds length{0};
    long tries = 0;
    long freeTries = 0;
    long typed = 0;
    std::chrono::microseconds longest{0};
    std::optional<Clock::time_point> stretchStart;
    Clock::time_point stretchLast;

    void EndStretch() {
        if (stretchStart) {
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::microseconds>(
                                            stretchLast - *stretchStart + ProbeInterval));
            stretchStart.reset();
        }
    }
};

class GrabProbe {
  public:
    GrabProbe() : display_(Connect()), thread_([this] { Run(); }) {}
    ~GrabProbe() {
        running_ = false;
        thread_.join();
        XCloseDisplay(display_);
    }

    void Open(const std::string& label) {
        std::lock_guard lock(mutex_);
        segment_ = Segment{};
        segment_.label = label;
    }
    Segment Close() {
        std::lock_guard lock(mutex_);
        segment_.EndStretch();
        segment_.length =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - segment_.opened);
        Segment closed = segment_;
        segment_ = Segment{};
        return closed;
    }
    void CountTyped() {
        std::lock_guard lock(mutex_);
        ++segment_.typed;
    }
    // Whether every try of the last HeldFor failed.
    bool KeyboardHeld() const {
        std::lock_guard lock(mutex_);
        return lastTry_ && Clock::now() - lastFree_ > HeldFor;
    }

  private:
    void Run() {
        const Window root = DefaultRootWindow(display_);
        while (running_) {
            const bool free = XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync,
                                            CurrentTime) == GrabSuccess;
            if (free) {
                XUngrabKeyboard(display_, CurrentTime);
                XSync(display_, False);
            }
            Record(free, Clock::now());
            std::this_thread::sleep_for(ProbeInterval);
        }
    }

    void Record(bool free, Clock::time_point when) {
        std::lock_guard lock(mutex_);
        lastTry_ = when;
        ++segment_.tries;
        if (!free) {
            segment_.EndStretch();
            return;
        }
        lastFree_ = when;
        ++segment_.freeTries;
        if (!segment_.stretchStart) {
            segment_.stretchStart = when;
        }
        segment_.stretchLast = when;
    }

    Display* display_;
    mutable std::mutex mutex_;
    Segment segment_;
    std::optional<Clock::time_point> lastTry_;
    Clock::time_point lastFree_ = Clock::now();
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class Typist {
  public:
    Typist(std::chrono::milliseconds every, GrabProbe& probe)
        : display_(Connect()), every_(every), probe_(probe), thread_([this] { Run(); }) {}
    ~Typist() {
        running_ = false;
        thread_.join();
        XCloseDisplay(display_);
    }

    // Turns typing on or off; returns once the typist has taken it, a key already begun
    // pressed and released.
    void Set(bool on) {
        std::unique_lock lock(mutex_);
        wanted_ = on;
        changed_.wait(lock, [&] { return typing_ == on; });
    }

  private:
    void Run() {
        const KeyCode q = XKeysymToKeycode(display_, XK_q);
        while (running_) {
            bool on = false;
            {
                std::lock_guard lock(mutex_);
                if (typing_ != wanted_) {
                    XSync(display_, False);
                    typing_ = wanted_;
                    changed_.notify_all();
                }
                on = typing_;
            }
            if (on) {
                XTestFakeKeyEvent(display_, q, True, CurrentTime);
                XTestFakeKeyEvent(display_, q, False, CurrentTime);
                XFlush(display_);
                probe_.CountTyped();
                std::this_thread::sleep_for(every_);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
    }

    Display* display_;
    std::chrono::milliseconds every_;
    GrabProbe& probe_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool wanted_ = false;
    bool typing_ = false;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

std::optional<pid_t> ChildOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/children");
    pid_t child = 0;
    if (in >> child) {
        return child;
    }
    return std::nullopt;
}

// An X client's windows: the ids whose bits outside its mask are its base.
struct Client {
    XID base = 0;
    XID mask = 0;
    bool Made(Window window) const { return (window & ~mask) == base; }
};

// The X clients of process `pid`: a program may hold more than one connection.
std::vector<Client> ClientsOf(Display* display, pid_t pid) {
    XResClientIdSpec wanted{None, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &wanted, &count, &values) != Success) {
        return {};
    }
    std::vector<XID> resources;
    for (long i = 0; i < count; ++i) {
        // The value's first member names the client it is of (an XResClientIdSpec).
        const auto* identity = reinterpret_cast<const XResClientIdSpec*>(&values[i]);
        if (XResGetClientPid(&values[i]) == pid) {
            resources.push_back(identity->client);
        }
    }
    XResClientIdsDestroy(count, values);
    int clients = 0;
    XResClient* list = nullptr;
    if (resources.empty() || XResQueryClients(display, &clients, &list) == 0) {
        return {};
    }
    std::vector<Client> found;
    for (int i = 0; i < clients; ++i) {
        const Client client{list[i].resource_base, list[i].resource_mask};
        if (std::ranges::any_of(resources, [&](XID id) { return client.Made(id); })) {
            found.push_back(client);
        }
    }
    XFree(list);
    return found;
}

// A viewable window below `parent`, at any depth, made by one of `clients`.
Window ViewableWindowOf(Display* display, Window parent, const std::vector<Client>& clients) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        const Window child = children[i];
        if (std::ranges::any_of(clients, [&](const Client& client) { return client.Made(child); })) {
            found = child;
        } else {
            found = ViewableWindowOf(display, child, clients);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

Window WindowOf(Display* display, pid_t pid) {
    const std::vector<Client> clients = ClientsOf(display, pid);
    return clients.empty() ? 0 : ViewableWindowOf(display, DefaultRootWindow(display), clients);
}

void Await(Display* display, const GrabProbe& probe, pid_t guard, pid_t old,
           std::chrono::milliseconds timeout) {
    const auto start = Clock::now();
    while (Clock::now() - start < timeout) {
        const std::optional<pid_t> saver = ChildOf(guard);
        if (saver && *saver != old) {
            const Window window = WindowOf(display, *saver);
            if (window != 0 && probe.KeyboardHeld()) {
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
                std::cout << "up " << ms.count() << ' ' << *saver << ' ' << window << std::endl;
                return;
            }
        }
        std::this_thread::sleep_for(AwaitPoll);
    }
    std::cout << "none" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: handover_probe KEY_MS\n";
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    Display* display = Connect();
    int event = 0;
    int error = 0;
    if (XResQueryExtension(display, &event, &error) == 0) {
        std::cerr << "handover_probe: the X server has no X-Resource extension\n";
        return 2;
    }
    GrabProbe probe;
    Typist typist(std::chrono::milliseconds(std::stol(argv[1])), probe);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "type") {
            std::string state;
            in >> state;
            typist.Set(state == "on");
            std::cout << "typing " << state << std::endl;
        } else if (command == "segment") {
            std::string label;
            in >> label;
            probe.Open(label);
            std::cout << "segment " << label << std::endl;
        } else if (command == "close") {
            const Segment closed = probe.Close();
            std::cout << "closed " << closed.label << " longest_us=" << closed.longest.count()
                      << " free_tries=" << closed.freeTries << " tries=" << closed.tries
                      << " typed=" << closed.typed << " length_us=" << closed.length.count()
                      << std::endl;
        } else if (command == "await") {
            pid_t guard = 0;
            pid_t old = 0;
            long timeout = 0;
            in >> guard >> old >> timeout;
            Await(display, probe, guard, old, std::chrono::milliseconds(timeout));
        } else if (command == "window") {
            pid_t saver = 0;
            in >> saver;
            std::cout << "window " << WindowOf(display, saver) << std::endl;
        } else if (command == "quit") {
            break;
        } else {
            std::cout << "unknown " << command << std::endl;
        }
    }
    XCloseDisplay(display);
    return 0;
}
