#pragma once
// `keyboard_language`: the current keyboard layout's language, or null.
#include <functional>
#include <optional>
#include <string>

#include "dispatcher.h"

namespace kestro::desktop::commands {

void registerKeyboardCommands(Dispatcher& dispatcher, std::function<std::optional<std::string>()> current);

}  // namespace kestro::desktop::commands
