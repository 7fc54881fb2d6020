#pragma once
// Process-wide state shared by the shell's commands and window handlers.
#include <atomic>

namespace kestro::desktop {

struct ShellState {
    // A checkout flow is in progress in the front end.
    std::atomic<bool> checkoutActive{false};
    // Sources of the labels "checkout-popup-<n>" and "checkout-inline-<n>".
    std::atomic<unsigned> popupCounter{0};
    std::atomic<unsigned> childCounter{0};
};

}  // namespace kestro::desktop
