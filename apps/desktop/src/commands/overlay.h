#pragma once
// `overlay_is_running` and `overlay_ensure_running`: probe and start KestroOverlay.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "dispatcher.h"

namespace kestro::desktop::commands {

// True when a process of `uid` has the command name `name` (reads `procRoot`). With
// `sessionBus`, only processes of that desktop session count (their
// DBUS_SESSION_BUS_ADDRESS matches), so another login of the same user does not.
bool userProcessRunning(std::string_view name, uid_t uid, const std::filesystem::path& procRoot = "/proc",
                        std::string_view sessionBus = {});

// The overlay to start: KESTRO_OVERLAY_APP when it names an existing path, else the
// copy in the shell's resources (installed), else the one beside it in a build tree.
std::optional<std::filesystem::path> findOverlay(const char* envValue, const std::filesystem::path& exeDir);

struct OverlayLauncher {
    std::function<bool()> isRunning;
    std::function<std::optional<std::filesystem::path>()> locate;
    std::function<native::Result<bool>(const std::filesystem::path&)> spawn;

    // Starts the overlay unless it runs; false when there is none to start.
    native::Result<bool> ensureRunning() const;
};

// The real probe (session bus name, else this user's processes) and starter (argv, no shell).
OverlayLauncher systemOverlayLauncher();

void registerOverlayCommands(Dispatcher& dispatcher, OverlayLauncher launcher);

}  // namespace kestro::desktop::commands
