/*
 * Connects the checkout commands to the shell's checkout flag, to the callback that closes the
 * views and to the inline checkout controller. The dispatcher has checked the arguments before a
 * body runs, so required keys are read without testing for them.
 */
#include "checkout.h"

namespace kestro::desktop::commands {

// `state` is captured by reference and must outlive the dispatcher's use of these bodies.
void registerCheckoutCommands(Dispatcher& dispatcher, ShellState& state,
                              std::function<void()> closeInlineViews) {
    dispatcher.setBody("set_checkout_active", [&state](const Json& args) -> native::Result<Json> {
        state.checkoutActive.store(args.at("active").get<bool>());
        return Json(nullptr);
    });
    dispatcher.setBody("close_checkout_inline",
                       [&state, close = std::move(closeInlineViews)](const Json&) -> native::Result<Json> {
                           // An empty callback is allowed and skipped. The flag is cleared only
                           // after the callback returns, so it stays set if closing throws.
                           if (close) close();
                           state.checkoutActive.store(false);
                           return Json(nullptr);
                       });
}

void registerInlineCheckoutCommands(Dispatcher& dispatcher, checkout::InlineCheckoutController& controller) {
    dispatcher.setBody("open_checkout_inline", [&controller](const Json& args) -> native::Result<Json> {
        std::optional<std::string> background;
        // The argument is optional: a missing key and an explicit null both reach the controller
        // as no background.
        if (auto it = args.find("background"); it != args.end() && it->is_string()) {
            background = it->get<std::string>();
        }
        auto opened = controller.open(args.at("url").get<std::string>(),
                                      checkout::inlineBoundsFromJson(args.at("bounds")), background);
        if (!opened) return native::Error{opened.error().message};
        return Json(nullptr);
    });
    dispatcher.setBody("update_checkout_inline_bounds", [&controller](const Json& args) -> native::Result<Json> {
        auto moved = controller.updateBounds(checkout::inlineBoundsFromJson(args.at("bounds")));
        if (!moved) return native::Error{moved.error().message};
        return Json(nullptr);
    });
}

}  // namespace kestro::desktop::commands
