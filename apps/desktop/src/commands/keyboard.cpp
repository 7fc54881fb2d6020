#include "keyboard.hpp"

namespace kestro::desktop::commands {

void register_keyboard_commands(Dispatcher& dispatcher, std::function<std::optional<std::string>()> current) {
    dispatcher.set_body("keyboard_language", [current = std::move(current)](const Json&) -> Result<Json> {
        auto language = current ? current() : std::nullopt;
        return language ? Json(*language) : Json(nullptr);
    });
}

}  // namespace kestro::desktop::commands
