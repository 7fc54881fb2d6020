// The first-run window's state: the two things the overlay needs (accessibility and
// a sign-in), ticked off as the user completes them elsewhere.
#pragma once

#include <string>

namespace kestro::overlay {

namespace onboarding_text {
inline constexpr const char* title = "Welcome to Kestro Overlay";
inline constexpr const char* intro =
    "Translate, paraphrase, and fix grammar in any app — select text and press Super+Shift+D.";
inline constexpr const char* accessibilityTitle = "Enable Accessibility";
inline constexpr const char* accessibilityDetail = "Lets Kestro read and replace your selected text.";
inline constexpr const char* accessibilityButton = "Open Settings";
inline constexpr const char* restartCaption =
    "Programs that were already open may need a restart before Kestro can read their text.";
inline constexpr const char* signInTitle = "Sign in to Kestro";
inline constexpr const char* signInDetail = "Connect your account to run actions.";
inline constexpr const char* signInButton = "Sign in";
inline constexpr const char* keyringNote =
    "If your system asks to unlock your keyring, unlock it so Kestro stays signed in.";
}  // namespace onboarding_text

struct OnboardingState {
    bool hasAccessibility = false;
    bool signedIn = false;
    // "Open Settings" was pressed in this window.
    bool openedAccessibilitySettings = false;

    // Takes the latest readings; true when accessibility changed (the menu follows it).
    bool sync(bool trusted, bool signedInNow);
    // The user asked to turn accessibility on.
    void openedSettings() { openedAccessibilitySettings = true; }

    bool done() const { return hasAccessibility && signedIn; }
    // "Done" once both steps are done, else "Close".
    std::string closeLabel() const { return done() ? "Done" : "Close"; }
    // After "Open Settings" while the programs in front still cannot be read.
    bool showsRestartCaption() const { return openedAccessibilitySettings && !hasAccessibility; }
};

// Whether the first-run window opens at start: either need is missing.
inline bool needsOnboarding(bool trusted, bool signedIn) { return !trusted || !signedIn; }

}  // namespace kestro::overlay
