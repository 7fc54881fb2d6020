#pragma once
// The checkout flag commands. The inline checkout view itself is closed through
// `closeInlineViews`, which the window layer supplies.
#include <functional>

#include "../shell_state.h"
#include "dispatcher.h"

namespace kestro::desktop::commands {

void registerCheckoutCommands(Dispatcher& dispatcher, ShellState& state,
                              std::function<void()> closeInlineViews);

}  // namespace kestro::desktop::commands
