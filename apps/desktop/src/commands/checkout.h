#pragma once
// The checkout commands: the checkout flag, and opening, moving and closing the
// inline checkout view. The view itself is closed through `closeInlineViews`, which
// the window layer supplies.
#include <functional>

#include "../inline_checkout_controller.h"
#include "../shell_state.h"
#include "dispatcher.h"

namespace kestro::desktop::commands {

void registerCheckoutCommands(Dispatcher& dispatcher, ShellState& state,
                              std::function<void()> closeInlineViews);

// `open_checkout_inline` and `update_checkout_inline_bounds` through `controller`.
void registerInlineCheckoutCommands(Dispatcher& dispatcher, checkout::InlineCheckoutController& controller);

}  // namespace kestro::desktop::commands
