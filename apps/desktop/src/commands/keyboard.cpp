/*
 * Binds one command to a caller-supplied probe and turns its optional answer into a JSON string or
 * null.
 */
#include "keyboard.h"

namespace kestro::desktop::commands {

void registerKeyboardCommands(Dispatcher& dispatcher, std::function<std::optional<std::string>()> current) {
    dispatcher.setBody("keyboard_language",
                       [current = std::move(current)](const Json&) -> native::Result<Json> {
                           // Calling an empty std::function would throw, so a missing probe
                           // answers null too.
                           auto language = current ? current() : std::nullopt;
                           return language ? Json(*language) : Json(nullptr);
                       });
}

}  // namespace kestro::desktop::commands
