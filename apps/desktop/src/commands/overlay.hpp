#pragma once
// `overlay_is_running` and `overlay_ensure_running`: probe and start KestroOverlay.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "dispatcher.hpp"

namespace kestro::desktop::commands {

// True when a process of `uid` has the command name `name` (reads `proc_root`). With
// `session_bus`, only processes of that desktop session count (their
// DBUS_SESSION_BUS_ADDRESS matches), so another login of the same user does not.
bool user_process_running(std::string_view name, uid_t uid, const std::filesystem::path& proc_root = "/proc",
                          std::string_view session_bus = {});

// The overlay to start: KESTRO_OVERLAY_APP when it names an existing path, else the
// copy in the shell's resources (installed), else the one beside it in a build tree.
std::optional<std::filesystem::path> find_overlay(const char* env_value,
                                                  const std::filesystem::path& exe_dir);

struct OverlayLauncher {
    std::function<bool()> is_running;
    std::function<std::optional<std::filesystem::path>()> locate;
    std::function<Result<bool>(const std::filesystem::path&)> spawn;

    // Starts the overlay unless it runs; false when there is none to start.
    Result<bool> ensure_running() const;
};

// The real probe (session bus name, else this user's processes) and starter (argv, no shell).
OverlayLauncher system_overlay_launcher();

void register_overlay_commands(Dispatcher& dispatcher, OverlayLauncher launcher);

}  // namespace kestro::desktop::commands
