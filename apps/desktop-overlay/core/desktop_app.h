// Finding the desktop app for "Open Kestro": an executable named by the
// environment, the installed desktop file, the program beside the overlay's own
// install or build, else the web app in the browser.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestro::overlay {

inline constexpr const char* kDesktopAppVariable = "KESTRO_DESKTOP_APP";
inline constexpr const char* kDesktopAppDesktopFile = "app.kestro.desktop.desktop";

// What the search may ask of the system; the app wires the real one, tests a fake.
struct DesktopAppProbe {
    std::function<std::optional<std::string>(const char*)> environment;
    std::function<bool(const std::string&)> isExecutableFile;
    std::function<bool(const std::string&)> hasDesktopFile;
    // Absolute path of the running overlay executable.
    std::function<std::string()> selfExecutable;
};

struct DesktopAppTarget {
    enum class Kind { executable, desktopFile, webPage };
    Kind kind = Kind::webPage;
    // The executable's path, the desktop file's id, or the page's URL.
    std::string value;

    bool operator==(const DesktopAppTarget&) const = default;
};

// The desktop app to launch, if one is found.
std::optional<DesktopAppTarget> desktopAppURL(const DesktopAppProbe& probe);

// What "Open Kestro" opens: the desktop app, else `webAppURL`.
DesktopAppTarget openKestroTarget(const DesktopAppProbe& probe, const std::string& webAppURL);

}  // namespace kestro::overlay
