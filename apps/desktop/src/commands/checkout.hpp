#pragma once
// The checkout flag commands. The inline checkout view itself is closed through
// `close_inline_views`, which the window layer supplies.
#include <functional>

#include "../shell_state.hpp"
#include "dispatcher.hpp"

namespace kestro::desktop::commands {

void register_checkout_commands(Dispatcher& dispatcher, ShellState& state,
                                std::function<void()> close_inline_views);

}  // namespace kestro::desktop::commands
