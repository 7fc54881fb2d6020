/*
 * Picks what to launch by trying places in a fixed order and stopping at the first hit. The system
 * is queried only through the probe's functions, and nothing is launched here; the caller gets a
 * kind and a value to act on.
 */
#include "desktop_app.h"

#include <filesystem>

#include "kestro/native/app_ids.h"

namespace kestro::overlay {

std::optional<DesktopAppTarget> desktopAppURL(const DesktopAppProbe& probe) {
    using Kind = DesktopAppTarget::Kind;
    if (const auto chosen = probe.environment(kDesktopAppVariable); chosen && !chosen->empty()) {
        // A path that is not an executable file is ignored, and the search goes on as if the
        // variable were unset.
        if (probe.isExecutableFile(*chosen)) return DesktopAppTarget{Kind::executable, *chosen};
    }
    if (probe.hasDesktopFile(kDesktopAppDesktopFile)) return DesktopAppTarget{Kind::desktopFile, kDesktopAppDesktopFile};
    const std::filesystem::path self(probe.selfExecutable());
    if (!self.empty()) {
        // For /usr/lib/kestro-desktop/resources/overlay this is the resources directory; three
        // parents up is /usr, giving /usr/bin plus the program name. A layout that does not match
        // yields an empty path, which the loop skips.
        const auto here = self.parent_path();
        const std::string program(native::kDesktopExecutable);
        // Installed: the overlay lives in <prefix>/lib/kestro-desktop/resources and the
        // desktop app in <prefix>/bin. Build tree: apps/desktop-overlay beside apps/desktop.
        const std::filesystem::path candidates[] = {
            here.filename() == "resources" && here.parent_path().filename() == "kestro-desktop"
                ? here.parent_path().parent_path().parent_path() / "bin" / program
                : std::filesystem::path(),
            here.filename() == "desktop-overlay" ? here.parent_path() / "desktop" / program : std::filesystem::path(),
        };
        for (const auto& candidate : candidates) {
            if (!candidate.empty() && probe.isExecutableFile(candidate.lexically_normal().string())) {
                return DesktopAppTarget{Kind::executable, candidate.lexically_normal().string()};
            }
        }
    }
    return std::nullopt;
}

DesktopAppTarget openKestroTarget(const DesktopAppProbe& probe, const std::string& webAppURL) {
    if (auto app = desktopAppURL(probe)) return *app;
    return {DesktopAppTarget::Kind::webPage, webAppURL};
}

}  // namespace kestro::overlay
