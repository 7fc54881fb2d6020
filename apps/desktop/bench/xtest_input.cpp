// Real input for the desktop writer benchmark: key presses and clicks sent through
// XTest to whichever window has the focus, each with the moment it was sent, so the
// benchmark can set the page's own timings against them. xdotool sends the same
// events but cannot say when each one left.
//   kestro-xtest-input type <interval ms> <keys> <text>
//     types <keys> characters of <text> (lowercase letters, spaces and newlines, which
//     press Return; repeated as needed), one every <interval ms>; prints
//     "sent <n> <character> <µs since the epoch>" for each letter and space ("_"),
//     counting those alone as the page does
//   kestro-xtest-input click <x> <y>
//     clicks button 1 at screen position x,y; prints "sent 0 click <µs since the epoch>"
//   kestro-xtest-input watch <window>
//     until ended, prints "damage <µs since the epoch> <x> <y> <width> <height>" each
//     time the window's pixels change on the X server: when a frame is on screen
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long epochMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int usage() {
    std::fprintf(stderr,
                 "usage: kestro-xtest-input type <interval ms> <keys> <text>\n"
                 "       kestro-xtest-input click <x> <y>\n"
                 "       kestro-xtest-input watch <window>\n");
    return 2;
}

struct Sent {
    long long at;
    char character;
};

int type(Display* display, int intervalMs, long keys, const std::string& text) {
    KeyCode codes[128] = {};
    for (char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || c == ' ' || c == '\n';
        if (!allowed) {
            std::fprintf(stderr,
                         "kestro-xtest-input: only lowercase letters, spaces and newlines can be typed\n");
            return 2;
        }
        const std::string name = c == ' ' ? "space" : c == '\n' ? "Return" : std::string(1, c);
        codes[static_cast<unsigned char>(c)] = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
        if (codes[static_cast<unsigned char>(c)] == 0) {
            std::fprintf(stderr, "kestro-xtest-input: no key for '%c' in this keyboard map\n", c);
            return 1;
        }
    }
    std::vector<Sent> sent;
    sent.reserve(static_cast<size_t>(keys));
    const auto interval = std::chrono::milliseconds(intervalMs);
    // Held for a short, human-like moment; never longer than the gap to the next key.
    const auto hold = std::min(std::chrono::milliseconds(20), interval / 2);
    auto next = Clock::now();
    for (long i = 0; i < keys; ++i) {
        const char c = text[static_cast<size_t>(i) % text.size()];
        const KeyCode code = codes[static_cast<unsigned char>(c)];
        std::this_thread::sleep_until(next);
        sent.push_back({epochMicros(), c});
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(hold);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        next += interval;
    }
    XSync(display, False);
    size_t n = 0;
    for (const auto& key : sent) {
        if (key.character == '\n') continue;
        std::printf("sent %zu %c %lld\n", n++, key.character == ' ' ? '_' : key.character, key.at);
    }
    return 0;
}

int click(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long long at = epochMicros();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    std::printf("sent 0 click %lld\n", at);
    return 0;
}

volatile std::sig_atomic_t stopWatching = 0;

int watch(Display* display, Window window) {
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "kestro-xtest-input: the X server has no DAMAGE\n");
        return 1;
    }
    std::signal(SIGTERM, [](int) { stopWatching = 1; });
    std::signal(SIGINT, [](int) { stopWatching = 1; });
    Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    std::printf("watching %lu\n", window);
    std::fflush(stdout);
    const int fd = ConnectionNumber(display);
    while (!stopWatching) {
        if (XPending(display) == 0) {
            // Wait for the next event, but look at the stop flag at least every 100 ms.
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval timeout{0, 100000};
            select(fd + 1, &read, nullptr, nullptr, &timeout);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageEvent + XDamageNotify) continue;
        const long long at = epochMicros();
        const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
        // Mark the damage as seen, so the next change reports again.
        XDamageSubtract(display, damage, None, None);
        std::printf("damage %lld %d %d %d %d\n", at, notify->area.x, notify->area.y, notify->area.width,
                    notify->area.height);
        std::fflush(stdout);
    }
    XDamageDestroy(display, damage);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (!((command == "type" && argc == 5) || (command == "click" && argc == 4) ||
          (command == "watch" && argc == 3))) {
        return usage();
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "kestro-xtest-input: cannot open display\n");
        return 1;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "kestro-xtest-input: the X server has no XTest\n");
        XCloseDisplay(display);
        return 1;
    }
    int rc = 0;
    if (command == "type") {
        const int intervalMs = std::atoi(argv[2]);
        const long keys = std::atol(argv[3]);
        const std::string text = argv[4];
        if (intervalMs <= 0 || keys <= 0 || text.empty())
            rc = usage();
        else
            rc = type(display, intervalMs, keys, text);
    } else if (command == "click") {
        rc = click(display, std::atoi(argv[2]), std::atoi(argv[3]));
    } else {
        rc = watch(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    }
    XCloseDisplay(display);
    return rc;
}
