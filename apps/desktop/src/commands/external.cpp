/*
 * Connects `open_external` to the opener, which receives the URL as rebuildExternalUrl returns it,
 * never the caller's own text.
 */
#include "external.h"

#include "../external_url.h"

namespace kestro::desktop::commands {

native::Result<Json> openExternal(const std::string& url, const UrlOpener& opener) {
    // A refused URL keeps its own message; only a failure of the opener gets the "failed to open
    // url" prefix.
    auto rebuilt = rebuildExternalUrl(url);
    if (!rebuilt) return native::Error{rebuilt.error().message};
    auto opened = opener(rebuilt.value());
    if (!opened) return native::Error{"failed to open url: " + opened.error().message};
    return Json(nullptr);
}

void registerExternalCommands(Dispatcher& dispatcher, UrlOpener opener) {
    dispatcher.setBody("open_external", [opener = std::move(opener)](const Json& args) {
        return openExternal(args.at("url").get<std::string>(), opener);
    });
}

}  // namespace kestro::desktop::commands
