#include "checkout.hpp"

namespace kestro::desktop::commands {

void register_checkout_commands(Dispatcher& dispatcher, ShellState& state,
                                std::function<void()> close_inline_views) {
    dispatcher.set_body("set_checkout_active", [&state](const Json& args) -> Result<Json> {
        state.checkout_active.store(args.at("active").get<bool>());
        return Json(nullptr);
    });
    dispatcher.set_body("close_checkout_inline",
                        [&state, close = std::move(close_inline_views)](const Json&) -> Result<Json> {
                            if (close) close();
                            state.checkout_active.store(false);
                            return Json(nullptr);
                        });
}

}  // namespace kestro::desktop::commands
