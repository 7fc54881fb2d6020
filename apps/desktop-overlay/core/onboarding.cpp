/*
 * Stores both readings, but reports a change only for accessibility, not for sign-in.
 */
#include "onboarding.h"

namespace kestro::overlay {

bool OnboardingState::sync(bool trusted, bool signedInNow) {
    signedIn = signedInNow;
    if (trusted == hasAccessibility) return false;
    hasAccessibility = trusted;
    return true;
}

}  // namespace kestro::overlay
