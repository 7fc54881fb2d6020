#include "external.hpp"

#include "../navigation.hpp"

namespace kestro::desktop::commands {

Result<Json> open_external(const std::string& url, const UrlOpener& opener) {
    if (!is_openable_external_url(url)) return Error{"unsupported external url scheme"};
    auto opened = opener(url);
    if (!opened) return Error{"failed to open url: " + opened.error()};
    return Json(nullptr);
}

void register_external_commands(Dispatcher& dispatcher, UrlOpener opener) {
    dispatcher.set_body("open_external", [opener = std::move(opener)](const Json& args) {
        return open_external(args.at("url").get<std::string>(), opener);
    });
}

}  // namespace kestro::desktop::commands
