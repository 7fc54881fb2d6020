#pragma once
// `open_external`: hands an http(s) or mailto URL to the system's default handler.
#include <functional>
#include <string>

#include "../navigation.h"
#include "dispatcher.h"

namespace kestro::desktop::commands {

// Checks the scheme, then opens the URL text unchanged.
Result<Json> openExternal(const std::string& url, const UrlOpener& opener);

void registerExternalCommands(Dispatcher& dispatcher, UrlOpener opener);

}  // namespace kestro::desktop::commands
