// Where the overlay finds the product: the API base and the web-app base.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestro::overlay {

inline constexpr std::string_view kBuiltInApiBase = "https://api.kestro.ai";
inline constexpr std::string_view kBuiltInWebBase = "https://app.kestro.ai";

struct KestroEndpoint {
    std::string apiBase;
    std::string webBase;

    // From KESTRO_OVERLAY_API_BASE / KESTRO_OVERLAY_WEB_BASE, else the built-in bases.
    static const KestroEndpoint& current();
    // The first of the candidate and the fallback that, trimmed of spaces and tabs,
    // is non-empty and parses as a URL.
    static std::string resolved(std::optional<std::string_view> candidate, std::string_view fallback);

    std::string overlayAuthURL() const { return webBase + "/overlay-auth"; }
    std::string pricingURL() const { return webBase + "/pricing"; }
    std::string billingURL() const { return webBase + "/billing"; }
    std::string appURL() const { return webBase; }
    // Host of the API base, or "—" when it has none (shown in the tray menu).
    std::string apiHostLabel() const;
};

}  // namespace kestro::overlay
