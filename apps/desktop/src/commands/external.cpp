#include "external.hpp"

#include "../external_url.hpp"

namespace kestro::desktop::commands {

Result<Json> open_external(const std::string& url, const UrlOpener& opener) {
    auto rebuilt = rebuild_external_url(url);
    if (!rebuilt) return Error{rebuilt.error()};
    auto opened = opener(rebuilt.value());
    if (!opened) return Error{"failed to open url: " + opened.error()};
    return Json(nullptr);
}

void register_external_commands(Dispatcher& dispatcher, UrlOpener opener) {
    dispatcher.set_body("open_external", [opener = std::move(opener)](const Json& args) {
        return open_external(args.at("url").get<std::string>(), opener);
    });
}

}  // namespace kestro::desktop::commands
