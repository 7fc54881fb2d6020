// Where "Open Kestro" finds the desktop app, over a fake file system and app registry.
#include "core/desktop_app.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kestro::overlay {
namespace {

// The search for the desktop app runs against these in-memory sets and strings instead of the real
// machine. A table row fills a FakeSystem, probe() wraps it in callbacks, and openKestroTarget
// picks an executable, a desktop file or the web page. The callbacks hold a pointer to the
// FakeSystem, so it must outlive the probe. Rows fill the fields by position, so their order must
// not change.
struct FakeSystem {
    std::map<std::string, std::string> env;
    std::set<std::string> executables;
    std::set<std::string> desktopFiles;
    std::string self = "/usr/local/lib/kestro-desktop/resources/KestroOverlay";

    DesktopAppProbe probe() {
        return {[this](const char* name) -> std::optional<std::string> {
                    const auto it = env.find(name);
                    return it == env.end() ? std::nullopt : std::optional(it->second);
                },
                [this](const std::string& path) { return executables.count(path) > 0; },
                [this](const std::string& id) { return desktopFiles.count(id) > 0; }, [this] { return self; }};
    }
};

using Kind = DesktopAppTarget::Kind;

TEST(DesktopApp, FirstMatchWins) {
    struct Case {
        const char* name;
        FakeSystem system;
        DesktopAppTarget expected;
    };
    const std::string web = "https://app.kestro.ai";
    // The first row offers a match by variable, registry and install path at once, so it proves
    // that the variable wins. Paths are derived from self:
    // /usr/local/lib/kestro-desktop/resources/KestroOverlay leads to
    // /usr/local/bin/kestro-desktop, and a build-tree overlay leads to its sibling directory
    // desktop.
    const Case cases[] = {
        {"the variable names an executable",
         {{{"KESTRO_DESKTOP_APP", "/opt/k/kestro-desktop"}}, {"/opt/k/kestro-desktop", "/usr/local/bin/kestro-desktop"},
          {"app.kestro.desktop.desktop"}},
         {Kind::executable, "/opt/k/kestro-desktop"}},
        {"the variable names nothing there: the registry",
         {{{"KESTRO_DESKTOP_APP", "/opt/gone"}}, {}, {"app.kestro.desktop.desktop"}},
         {Kind::desktopFile, "app.kestro.desktop.desktop"}},
        {"an empty variable is ignored",
         {{{"KESTRO_DESKTOP_APP", ""}}, {"/usr/local/bin/kestro-desktop"}, {}},
         {Kind::executable, "/usr/local/bin/kestro-desktop"}},
        {"installed beside the desktop app, nothing registered",
         {{}, {"/usr/local/bin/kestro-desktop"}, {}},
         {Kind::executable, "/usr/local/bin/kestro-desktop"}},
        {"build tree",
         {{}, {"/src/build/apps/desktop/kestro-desktop"}, {}, "/src/build/apps/desktop-overlay/KestroOverlay"},
         {Kind::executable, "/src/build/apps/desktop/kestro-desktop"}},
        {"an overlay elsewhere does not guess a bin directory",
         {{}, {"/usr/bin/kestro-desktop"}, {}, "/opt/overlay/KestroOverlay"},
         {Kind::webPage, web}},
        {"nothing found: the web app", {{}, {}, {}}, {Kind::webPage, web}},
    };
    for (const auto& c : cases) {
        // A copy is needed because the rows are const and probe() is not.
        FakeSystem system = c.system;
        EXPECT_EQ(openKestroTarget(system.probe(), web), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kestro::overlay
