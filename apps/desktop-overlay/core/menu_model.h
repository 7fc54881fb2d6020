// What the tray menu shows for a given account, plan, usage and trust state (no
// toolkit here: the tray draws these items).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wire.h"

namespace kestro::overlay {

enum class MenuAction { none, openApp, openAccessibility, signIn, openPreferences, upgradePlan, managePlan, quit };

struct MenuItem {
    std::string label;  // empty for a separator
    bool enabled = true;
    MenuAction action = MenuAction::none;
    // A freedesktop icon name; empty for none.
    std::string icon;
    // Shown beside the label, e.g. "Ctrl+Q"; empty for none.
    std::string shortcut;

    bool separator() const { return label.empty(); }
};

// Icons of the sign-in and connection lines.
inline constexpr const char* kStatusIconOk = "emblem-ok-symbolic";
inline constexpr const char* kStatusIconOff = "radio-symbolic";

struct MenuState {
    bool signedIn = false;
    std::optional<std::string> email;
    std::string apiHost;
    // The cached plan of the signed-in account ("free", "spark", "pro", "max"), if known.
    std::optional<std::string> plan;
    // The word allowance to show, if the quota holds one.
    std::optional<QuotaFeatureUsage> wordUsage;
    // The accessibility bus and synthetic input work.
    bool trusted = true;
    // Whether a preferences window exists in this build.
    bool preferencesAvailable = false;
    // Why the sign-in items cannot be read or written, when they cannot.
    std::string keyringProblem;
};

// Plans at or above "pro" manage their subscription instead of upgrading.
bool managesPlan(const std::optional<std::string>& plan);

std::vector<MenuItem> buildMenu(const MenuState& state);

}  // namespace kestro::overlay
