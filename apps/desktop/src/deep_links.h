#pragma once
// Which command-line arguments are deep links to forward to the front end.
#include <string>
#include <string_view>
#include <vector>

namespace kestro::desktop {

// True when `text` is a URL of `scheme` (scheme compared without letter case).
bool isDeepLink(std::string_view text, std::string_view scheme);

// The arguments (program name excluded) that are deep links, in order and unchanged.
std::vector<std::string> deepLinksFromArguments(const std::vector<std::string>& arguments,
                                                std::string_view scheme);

}  // namespace kestro::desktop
