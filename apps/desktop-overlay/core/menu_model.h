// What the tray menu shows for a given sign-in state (no toolkit here: the tray
// draws these items).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestro::overlay {

enum class MenuAction { none, signIn, quit };

struct MenuItem {
    std::string label;  // empty for a separator
    bool enabled = true;
    MenuAction action = MenuAction::none;

    bool separator() const { return label.empty(); }
};

struct MenuState {
    bool signedIn = false;
    std::optional<std::string> email;
    std::string apiHost;
    // Why the sign-in items cannot be read or written, when they cannot.
    std::string keyringProblem;
};

std::vector<MenuItem> buildMenu(const MenuState& state);

}  // namespace kestro::overlay
