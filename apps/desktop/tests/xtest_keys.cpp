// Presses keys through XTest without touching the keyboard's layout group, as a writer
// typing on a locked second layout does (xdotool resets the group for every key it
// sends). Each argument is one key or a chord joined by "+", pressed and released in turn:
//   kestro_xtest_keys m u y space Control_L+Shift_L+1
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <key or chord>...\n", argv[0]);
        return 2;
    }
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        std::vector<KeyCode> chord;
        const std::string arg = argv[i];
        std::size_t start = 0;
        while (start <= arg.size()) {
            std::size_t end = arg.find('+', start + 1);
            if (end == std::string::npos) end = arg.size();
            const std::string name = arg.substr(start, end - start);
            const KeySym sym = XStringToKeysym(name.c_str());
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display.get(), sym);
            if (!code) {
                std::fprintf(stderr, "unknown key %s\n", name.c_str());
                return 2;
            }
            chord.push_back(code);
            start = end + 1;
        }
        for (KeyCode code : chord) XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
        for (auto it = chord.rbegin(); it != chord.rend(); ++it)
            XTestFakeKeyEvent(display.get(), *it, False, CurrentTime);
        XSync(display.get(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return 0;
}
