#include "xkb_input_source.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace kestro::overlay {
namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct XFreeDeleter {
    void operator()(unsigned char* p) const { XFree(p); }
};

std::vector<std::string> splitCommas(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = s.find(',', start);
        out.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

}  // namespace

std::optional<InputSource> currentXkbInputSource() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return std::nullopt;
    Display* d = display.get();

    XkbStateRec state{};
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success) return std::nullopt;

    // "_XKB_RULES_NAMES": rules, model, layouts, variants and options, NUL-separated.
    const Atom names = XInternAtom(d, "_XKB_RULES_NAMES", True);
    if (names == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), names, 0, 1024, False, XA_STRING, &type, &format, &count,
                           &remaining, &raw) != Success) {
        return std::nullopt;
    }
    std::unique_ptr<unsigned char, XFreeDeleter> owned(raw);
    if (!raw || type != XA_STRING || format != 8) return std::nullopt;

    std::vector<std::string> fields;
    std::string current;
    for (unsigned long i = 0; i < count; ++i) {
        if (raw[i] == '\0') {
            fields.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(raw[i]);
        }
    }
    fields.push_back(current);
    if (fields.size() < 3) return std::nullopt;

    const auto layouts = splitCommas(fields[2]);
    const auto variants = fields.size() > 3 ? splitCommas(fields[3]) : std::vector<std::string>{};
    const auto group = static_cast<std::size_t>(state.group);
    if (group >= layouts.size() || layouts[group].empty()) return std::nullopt;
    InputSource source{layouts[group], {}};
    if (group < variants.size() && !variants[group].empty()) source.id += "(" + variants[group] + ")";
    return source;
}

}  // namespace kestro::overlay
