#include "menu_model.h"

namespace kestro::overlay {

std::vector<MenuItem> buildMenu(const MenuState& state) {
    std::vector<MenuItem> items;
    items.push_back({"Kestro Overlay", false, MenuAction::none});
    if (state.signedIn) {
        items.push_back({state.email && !state.email->empty() ? "Signed in · " + *state.email : "Signed in",
                         true, MenuAction::none});
    } else {
        items.push_back({"Not signed in", true, MenuAction::none});
    }
    items.push_back({"Connected · " + state.apiHost, true, MenuAction::none});
    if (!state.keyringProblem.empty()) {
        // Tokens are never kept anywhere but the keyring, so say why sign-in cannot stick.
        items.push_back({"Keyring unavailable: " + state.keyringProblem, false, MenuAction::none});
    }
    items.push_back({});
    if (!state.signedIn) items.push_back({"Sign in to Kestro…", true, MenuAction::signIn});
    items.push_back({});
    items.push_back({"Quit Kestro", true, MenuAction::quit});
    return items;
}

}  // namespace kestro::overlay
