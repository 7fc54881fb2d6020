/*
 * Builds the tray menu from top to bottom out of one state value and keeps nothing between calls,
 * so a changed state shows only after another build. Sign-in decides the status icon and whether
 * the usage and plan lines or the sign-in item appear. Disabled items serve as plain captions.
 */
#include "menu_model.h"

namespace kestro::overlay {

// An unknown plan equals neither name, so a signed-in account without a cached plan is offered the
// upgrade.
bool managesPlan(const std::optional<std::string>& plan) { return plan == "pro" || plan == "max"; }

std::vector<MenuItem> buildMenu(const MenuState& state) {
    const char* status = state.signedIn ? kStatusIconOk : kStatusIconOff;
    std::vector<MenuItem> items;
    items.push_back({"Kestro Overlay", false});
    if (state.signedIn) {
        // A missing or empty address leaves the bare "Signed in", without a dangling separator
        // dot.
        items.push_back({state.email && !state.email->empty() ? "Signed in · " + *state.email : "Signed in", true,
                         MenuAction::none, status});
    } else {
        items.push_back({"Not signed in", true, MenuAction::none, status});
    }
    items.push_back({"Connected · " + state.apiHost, true, MenuAction::none, status});
    if (!state.keyringProblem.empty()) {
        // Tokens are never kept anywhere but the keyring, so say why sign-in cannot stick.
        items.push_back({"Keyring unavailable: " + state.keyringProblem, false});
    }
    if (state.signedIn) {
        // The line needs both numbers, so usage without a limit is left out.
        if (state.wordUsage && state.wordUsage->limit) {
            items.push_back({"Words · " + std::to_string(state.wordUsage->used) + " / " +
                                 std::to_string(*state.wordUsage->limit),
                             false, MenuAction::none, "office-chart-bar-symbolic"});
        }
        if (managesPlan(state.plan)) {
            items.push_back({"Manage plan…", true, MenuAction::managePlan, "credit-card-symbolic"});
        } else {
            items.push_back({"Upgrade plan…", true, MenuAction::upgradePlan, "go-up-symbolic"});
        }
    }
    // A default item has an empty label, which is what marks a separator.
    items.push_back({});
    items.push_back({"Open Kestro", true, MenuAction::openApp, "window-new-symbolic"});
    // Fixed: it does not follow a changed shortcut.
    items.push_back({"Select text, then press  Super+Shift+D", false});
    if (!state.trusted) items.push_back({"Enable Accessibility…", true, MenuAction::openAccessibility});
    if (!state.signedIn) items.push_back({"Sign in to Kestro…", true, MenuAction::signIn});
    if (state.preferencesAvailable) {
        items.push_back({"Preferences…", true, MenuAction::openPreferences, "", "Ctrl+,"});
    } else {
        items.push_back({"Preferences… (not available in this version)", false});
    }
    items.push_back({});
    items.push_back({"Quit Kestro", true, MenuAction::quit, "", "Ctrl+Q"});
    return items;
}

}  // namespace kestro::overlay
