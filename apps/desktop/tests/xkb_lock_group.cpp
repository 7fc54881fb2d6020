// Locks the X keyboard to one of its layout groups, as a writer's layout switch does,
// for display tests driven from a script. usage: kestro_xkb_lock_group <group>
#include <X11/XKBlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <group 0-3>\n", argv[0]);
        return 2;
    }
    const int group = std::atoi(argv[1]);
    if (group < 0 || group > 3) {
        std::fprintf(stderr, "group must be 0 to 3\n");
        return 2;
    }
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    if (!XkbLockGroup(display.get(), XkbUseCoreKbd, static_cast<unsigned>(group))) return 1;
    XSync(display.get(), False);
    return 0;
}
