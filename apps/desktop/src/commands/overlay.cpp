/*
 * Finds out whether the overlay process is up and starts it when it is not. A launcher bundles
 * three replaceable functions; ensureRunning calls probe, locate and spawn in that order and stops
 * at the first that settles the answer. The system probe asks the session bus and then falls back
 * to scanning /proc. The commands copy the launcher and turn its results into JSON.
 */
#include "overlay.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kestro/native/app_ids.h"
#include "kestro/native/glib_ptr.h"

namespace kestro::desktop::commands {

namespace fs = std::filesystem;

namespace {

// Walks the NUL-separated `KEY=value` entries of the process's environment. The `=` in the prefix
// keeps longer names from matching: `PATH` must not hit `PATH_X=1`. An unreadable file gives
// nullopt, just like an absent variable.
std::optional<std::string> environmentValue(const fs::path& process, std::string_view key) {
    std::ifstream in(process / "environ", std::ios::binary);
    std::string entry;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(in, entry, '\0')) {
        if (entry.rfind(prefix, 0) == 0) return entry.substr(prefix.size());
    }
    return std::nullopt;
}

}  // namespace

bool userProcessRunning(std::string_view name, uid_t uid, const fs::path& procRoot,
                        std::string_view sessionBus) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(procRoot, ec)) {
        const std::string pid = entry.path().filename().string();
        // Process folders have all-digit names; this skips entries such as `self` and `meminfo`.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        struct stat info {};
        // A process may exit between the listing and this call, so a failed stat only skips the
        // entry.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != uid) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        // Linux cuts `comm` to 15 characters, so a longer `name` cannot match a real process.
        if (!std::getline(comm, command) || command != name) continue;
        if (!sessionBus.empty()) {
            auto bus = environmentValue(entry.path(), "DBUS_SESSION_BUS_ADDRESS");
            // Only a known, different bus rules a process out; one whose environment is unreadable
            // or lacks the variable still counts.
            if (bus && *bus != sessionBus) continue;
        }
        return true;
    }
    return false;
}

std::optional<fs::path> findOverlay(const char* envValue, const fs::path& exeDir) {
    std::error_code ec;
    // An override that is null, empty or names nothing falls through to the search. It needs only
    // to exist, while the candidates below must be regular files.
    if (envValue && *envValue && fs::exists(envValue, ec)) return fs::path(envValue);
    const std::string name(native::kOverlayExecutable);
    for (const fs::path& candidate : {exeDir / ".." / "lib" / "kestro-desktop" / "resources" / name,
                                      exeDir / name, exeDir / ".." / "desktop-overlay" / name}) {
        // The `..` steps are folded as text: from `/usr/bin` the first candidate becomes
        // `/usr/lib/kestro-desktop/resources/` plus the name.
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

// Returns as soon as spawn does, without probing again, so `true` does not mean that a new overlay
// is ready.
native::Result<bool> OverlayLauncher::ensureRunning() const {
    if (isRunning()) return true;
    auto path = locate();
    if (!path) return false;
    auto started = spawn(*path);
    if (!started) return native::Error{"failed to launch overlay: " + started.error().message};
    return true;
}

namespace {

bool busNameHasOwner(const char* name, bool& busAnswered) {
    busAnswered = false;
    native::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return false;
    // The call gives up after 1000 ms, so a silent bus cannot hold the probe for long. It consumes
    // the floating argument variant, and it fails unless the reply has type `(b)`, which the
    // unpacking below relies on.
    native::GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr));
    if (!reply) return false;
    // `b` writes a gboolean, which is int-sized; a C++ bool would be too small for it.
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    busAnswered = true;
    return owned;
}

}  // namespace

OverlayLauncher systemOverlayLauncher() {
    OverlayLauncher launcher;
    launcher.isRunning = [] {
        bool answered = false;
        const std::string busName(native::kOverlayAppId);
        if (busNameHasOwner(busName.c_str(), answered)) return true;
        // The overlay may be starting or run without the bus: look at this user's processes.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        return userProcessRunning(native::kOverlayExecutable, ::getuid(), "/proc", bus ? bus : "");
    };
    launcher.locate = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        // When the link cannot be read, the candidates are resolved against the working directory.
        return findOverlay(std::getenv("KESTRO_OVERLAY_APP"), ec ? fs::path(".") : exe.parent_path());
    };
    launcher.spawn = [](const fs::path& path) -> native::Result<bool> {
        const std::string program = path.string();
        gchar* argv[] = {const_cast<gchar*>(program.c_str()), nullptr};
        native::GErrorPtr error;
        // Without G_SPAWN_DO_NOT_REAP_CHILD GLib takes care of reaping the child, so no process id
        // is requested here.
        if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, nullptr, nullptr, nullptr,
                           native::outPtr(error))) {
            return native::Error{error ? error->message : "unknown cause"};
        }
        return true;
    };
    return launcher;
}

void registerOverlayCommands(Dispatcher& dispatcher, OverlayLauncher launcher) {
    dispatcher.setBody("overlay_is_running", [launcher](const Json&) -> native::Result<Json> {
        return Json(launcher.isRunning());
    });
    dispatcher.setBody("overlay_ensure_running", [launcher](const Json&) -> native::Result<Json> {
        auto r = launcher.ensureRunning();
        if (!r) return native::Error{r.error().message};
        return Json(r.value());
    });
}

}  // namespace kestro::desktop::commands
