#pragma once
// `open_external`: hands an http(s) or mailto URL to the system's default handler.
#include <functional>
#include <string>

#include "dispatcher.hpp"

namespace kestro::desktop::commands {

// Opens a URL with the system's handler; an error text on failure.
using UrlOpener = std::function<Result<bool>(const std::string& url)>;

// Checks the URL and opens it as rebuilt from its checked parts (external_url.hpp).
Result<Json> open_external(const std::string& url, const UrlOpener& opener);

void register_external_commands(Dispatcher& dispatcher, UrlOpener opener);

}  // namespace kestro::desktop::commands
