// Presses a key chord through XTest and prints the monotonic time (microseconds, the
// clock of g_get_monotonic_time) at which the first key went down: the benchmark's
// start of "shortcut to panel shown". With --group N it first locks the keyboard to
// layout group N, as a writer switching to a second layout does (xdotool cannot: it
// resets the group for every key it sends).
//   xtest_chord [--group N] Super_L Shift_L d
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display || argc < 2) return 2;
    int first = 1;
    if (std::strcmp(argv[1], "--group") == 0 && argc >= 3) {
        XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(std::atoi(argv[2])));
        XSync(display, False);
        first = 3;
    }
    std::vector<KeyCode> codes;
    for (int i = first; i < argc; ++i) {
        const KeySym sym = XStringToKeysym(argv[i]);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (!code) {
            std::fprintf(stderr, "unknown key %s\n", argv[i]);
            return 2;
        }
        codes.push_back(code);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XSync(display, False);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    XCloseDisplay(display);
    return 0;
}
