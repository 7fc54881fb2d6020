#include "checkout.h"

namespace kestro::desktop::commands {

void registerCheckoutCommands(Dispatcher& dispatcher, ShellState& state,
                              std::function<void()> closeInlineViews) {
    dispatcher.setBody("set_checkout_active", [&state](const Json& args) -> native::Result<Json> {
        state.checkoutActive.store(args.at("active").get<bool>());
        return Json(nullptr);
    });
    dispatcher.setBody("close_checkout_inline",
                       [&state, close = std::move(closeInlineViews)](const Json&) -> native::Result<Json> {
                           if (close) close();
                           state.checkoutActive.store(false);
                           return Json(nullptr);
                       });
}

}  // namespace kestro::desktop::commands
