#include "navigation.h"

#include <algorithm>
#include <cctype>

namespace kestro::desktop {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool isOrUnder(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() + 1 && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

bool isHttp(const ParsedUrl& url) { return url.scheme == "http" || url.scheme == "https"; }

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<ParsedUrl> parseUrl(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    ParsedUrl url;
    url.scheme = lower(scheme);
    std::string_view rest = text.substr(colon + 1);
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (starts_with(rest, "//")) {
        rest.remove_prefix(2);
        auto end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        url.path = end == std::string_view::npos ? "/" : std::string(rest.substr(end));
        if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        std::string_view host = authority;
        if (starts_with(host, "[")) {
            host = host.substr(0, host.find(']') + 1);
        } else if (auto port = host.rfind(':'); port != std::string_view::npos) {
            host = host.substr(0, port);
        }
        url.host = lower(host);
        if (isHttp(url) && url.host.empty()) return std::nullopt;
    } else {
        url.path = std::string(rest);
    }
    return url;
}

const HostSettings& defaultHostSettings() {
    static const HostSettings settings{
        {"app.kestro.ai", "app.kestro.dev"},
        {"kestro.ai", "kestro.dev"},
        "dodopayments.com",
        {
            "dodopayments.com",
            // card processors and their asset networks
            "stripe.com",
            "stripe.network",
            "stripecdn.com",
            "adyen.com",
            "adyenpayments.com",
            "checkout.com",
            "braintreegateway.com",
            // an online wallet and processor
            "paypal.com",
            "paypalobjects.com",
            // device wallets' payment sheets
            "apple.com",
            "cdn-apple.com",
            "pay.google.com",
            // app-based wallets
            "link.com",
            "cash.app",
            // pay later
            "klarna.com",
            // card-issuer authentication (3-D Secure)
            "cardinalcommerce.com",
            "arcot.com",
            // bot challenges and their static content
            "hcaptcha.com",
            "recaptcha.net",
            "challenges.cloudflare.com",
            "gstatic.com",
        },
    };
    return settings;
}

NavigationPolicy::NavigationPolicy(HostSettings hosts) : hosts_(std::move(hosts)) {}

bool NavigationPolicy::isWebAppHost(std::string_view host) const {
    return std::find(hosts_.webAppHosts.begin(), hosts_.webAppHosts.end(), host) != hosts_.webAppHosts.end();
}

bool NavigationPolicy::isAppNavigation(const ParsedUrl& url) const {
    if (!isHttp(url)) return true;
    return isWebAppHost(url.host) || url.host == "localhost" || url.host == "127.0.0.1";
}

bool NavigationPolicy::isExternalMarketingOrDocs(const ParsedUrl& url) const {
    if (!isHttp(url) || url.host.empty()) return false;
    for (const auto& domain : hosts_.marketingDomains) {
        if (isOrUnder(url.host, domain) && !isAppNavigation(url)) return true;
    }
    const std::string& provider = hosts_.paymentProviderDomain;
    if (url.host == provider || url.host == "www." + provider || url.host == "docs." + provider) return true;
    if (isOrUnder(url.host, provider)) {
        return starts_with(url.path, "/privacy") || starts_with(url.path, "/terms") ||
               starts_with(url.path, "/legal");
    }
    return false;
}

bool NavigationPolicy::isPaymentEmbedUrl(const ParsedUrl& url) const {
    if (url.scheme != "https" || isExternalMarketingOrDocs(url)) return false;
    for (const auto& domain : hosts_.paymentEmbedDomains) {
        if (isOrUnder(url.host, domain)) return true;
    }
    return false;
}

bool NavigationPolicy::shouldStayInWebview(const ParsedUrl& url, bool checkoutActive) const {
    if (isExternalMarketingOrDocs(url)) return false;
    if (isAppNavigation(url)) return true;
    if (isPaymentEmbedUrl(url)) return true;
    return checkoutActive && url.scheme == "https";
}

std::optional<std::string> NavigationPolicy::desktopReturnRoute(const ParsedUrl& url) const {
    if (!isHttp(url) || !isWebAppHost(url.host)) return std::nullopt;
    if (!starts_with(url.path, "/billing") && !starts_with(url.path, "/dashboard") &&
        !starts_with(url.path, "/app")) {
        return std::nullopt;
    }
    std::string route = url.path;
    if (url.query) route += "?" + *url.query;
    if (url.fragment) route += "#" + *url.fragment;
    return route;
}

NavigationPolicy::Decision NavigationPolicy::mainNavigation(std::string_view text,
                                                            bool checkoutActive) const {
    auto url = parseUrl(text);
    // Something that does not read as a URL is not ours to open anywhere.
    if (!url) return {Action::allow, {}};
    if (auto route = desktopReturnRoute(*url)) return {Action::returnRoute, *route};
    if (shouldStayInWebview(*url, checkoutActive)) return {Action::allow, {}};
    return {Action::openExternally, {}};
}

NavigationPolicy::Decision NavigationPolicy::popupNavigation(std::string_view text) const {
    auto url = parseUrl(text);
    if (!url) return {Action::allow, {}};
    if (auto route = desktopReturnRoute(*url)) return {Action::returnRoute, *route};
    if (isExternalMarketingOrDocs(*url)) return {Action::openExternally, {}};
    return {Action::allow, {}};
}

bool NavigationPolicy::opensCheckoutPopup(std::string_view text, bool checkoutActive) const {
    if (!checkoutActive) return false;
    auto url = parseUrl(text);
    if (!url || isExternalMarketingOrDocs(*url)) return false;
    return url->scheme == "about" || url->scheme == "https";
}

bool isOpenableExternalUrl(std::string_view url) {
    return starts_with(url, "https://") || starts_with(url, "http://") || starts_with(url, "mailto:");
}

}  // namespace kestro::desktop
