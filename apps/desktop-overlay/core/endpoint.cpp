/*
 * Settles both base URLs once per process, preferring usable environment values over the built-in
 * ones, and derives the host label from the API base.
 */
#include "endpoint.h"

#include <cstdlib>

#include "url.h"

namespace kestro::overlay {
namespace {

// The result is a view into the argument, so `resolved` copies it into a string before returning.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

std::optional<std::string_view> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

std::string KestroEndpoint::resolved(std::optional<std::string_view> candidate, std::string_view fallback) {
    if (candidate) {
        const std::string_view t = trimmed(*candidate);
        // An unset, blank or unparsable candidate falls through to the fallback, which is trimmed
        // but not parsed.
        if (!t.empty() && parseUrl(t)) return std::string(t);
    }
    return std::string(trimmed(fallback));
}

const KestroEndpoint& KestroEndpoint::current() {
    // Initialised on the first call, so later changes to the environment have no effect.
    static const KestroEndpoint endpoint{resolved(env("KESTRO_OVERLAY_API_BASE"), kBuiltInApiBase),
                                         resolved(env("KESTRO_OVERLAY_WEB_BASE"), kBuiltInWebBase)};
    return endpoint;
}

std::string KestroEndpoint::apiHostLabel() const {
    const auto parsed = parseUrl(apiBase);
    if (!parsed || parsed->host.empty()) return "—";
    return parsed->host;
}

}  // namespace kestro::overlay
