#pragma once
// `open_external`: hands an http(s) or mailto URL to the system's default handler.
#include <functional>
#include <string>

#include "../navigation.h"
#include "dispatcher.h"

namespace kestro::desktop::commands {

// Checks the URL and opens it as rebuilt from its checked parts (external_url.h).
native::Result<Json> openExternal(const std::string& url, const UrlOpener& opener);

void registerExternalCommands(Dispatcher& dispatcher, UrlOpener opener);

}  // namespace kestro::desktop::commands
