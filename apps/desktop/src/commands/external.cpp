#include "external.h"

#include "../navigation.h"

namespace kestro::desktop::commands {

Result<Json> openExternal(const std::string& url, const UrlOpener& opener) {
    if (!isOpenableExternalUrl(url)) return Error{"unsupported external url scheme"};
    auto opened = opener(url);
    if (!opened) return Error{"failed to open url: " + opened.error()};
    return Json(nullptr);
}

void registerExternalCommands(Dispatcher& dispatcher, UrlOpener opener) {
    dispatcher.setBody("open_external", [opener = std::move(opener)](const Json& args) {
        return openExternal(args.at("url").get<std::string>(), opener);
    });
}

}  // namespace kestro::desktop::commands
