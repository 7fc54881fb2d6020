/*
 * Filters command-line arguments down to those that start with a given scheme and a colon.
 */
#include "deep_links.h"

#include <cctype>

namespace kestro::desktop {

bool isDeepLink(std::string_view text, std::string_view scheme) {
    // The size test keeps the index in range. With scheme `kestro`, `kestro:` passes and
    // `kestro-app:` fails at its `-`.
    if (text.size() <= scheme.size() || text[scheme.size()] != ':') return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(scheme[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> deepLinksFromArguments(const std::vector<std::string>& arguments,
                                                std::string_view scheme) {
    std::vector<std::string> links;
    for (const auto& arg : arguments) {
        if (isDeepLink(arg, scheme)) links.push_back(arg);
    }
    return links;
}

}  // namespace kestro::desktop
