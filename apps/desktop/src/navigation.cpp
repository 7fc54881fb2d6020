#include "navigation.hpp"

#include <algorithm>
#include <cctype>

namespace kestro::desktop {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool is_or_under(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() + 1 && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

bool is_http(const ParsedUrl& url) { return url.scheme == "http" || url.scheme == "https"; }

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view text) {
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
        if (is_http(url) && url.host.empty()) return std::nullopt;
    } else {
        url.path = std::string(rest);
    }
    return url;
}

const HostSettings& default_host_settings() {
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

bool NavigationPolicy::is_web_app_host(std::string_view host) const {
    return std::find(hosts_.web_app_hosts.begin(), hosts_.web_app_hosts.end(), host) !=
           hosts_.web_app_hosts.end();
}

bool NavigationPolicy::is_app_navigation(const ParsedUrl& url) const {
    if (!is_http(url)) return true;
    return is_web_app_host(url.host) || url.host == "localhost" || url.host == "127.0.0.1";
}

bool NavigationPolicy::is_external_marketing_or_docs(const ParsedUrl& url) const {
    if (!is_http(url) || url.host.empty()) return false;
    for (const auto& domain : hosts_.marketing_domains) {
        if (is_or_under(url.host, domain) && !is_app_navigation(url)) return true;
    }
    const std::string& provider = hosts_.payment_provider_domain;
    if (url.host == provider || url.host == "www." + provider || url.host == "docs." + provider) return true;
    if (is_or_under(url.host, provider)) {
        return starts_with(url.path, "/privacy") || starts_with(url.path, "/terms") ||
               starts_with(url.path, "/legal");
    }
    return false;
}

bool NavigationPolicy::is_payment_embed_url(const ParsedUrl& url) const {
    if (url.scheme != "https" || is_external_marketing_or_docs(url)) return false;
    for (const auto& domain : hosts_.payment_embed_domains) {
        if (is_or_under(url.host, domain)) return true;
    }
    return false;
}

bool NavigationPolicy::should_stay_in_webview(const ParsedUrl& url, bool checkout_active) const {
    if (is_external_marketing_or_docs(url)) return false;
    if (is_app_navigation(url)) return true;
    if (is_payment_embed_url(url)) return true;
    return checkout_active && url.scheme == "https";
}

std::optional<std::string> NavigationPolicy::desktop_return_route(const ParsedUrl& url) const {
    if (!is_http(url) || !is_web_app_host(url.host)) return std::nullopt;
    if (!starts_with(url.path, "/billing") && !starts_with(url.path, "/dashboard") &&
        !starts_with(url.path, "/app")) {
        return std::nullopt;
    }
    std::string route = url.path;
    if (url.query) route += "?" + *url.query;
    if (url.fragment) route += "#" + *url.fragment;
    return route;
}

NavigationPolicy::Decision NavigationPolicy::main_navigation(std::string_view text,
                                                             bool checkout_active) const {
    auto url = parse_url(text);
    // Something that does not read as a URL is not ours to open anywhere.
    if (!url) return {Action::Allow, {}};
    if (auto route = desktop_return_route(*url)) return {Action::ReturnRoute, *route};
    if (should_stay_in_webview(*url, checkout_active)) return {Action::Allow, {}};
    return {Action::OpenExternally, {}};
}

NavigationPolicy::Decision NavigationPolicy::popup_navigation(std::string_view text) const {
    auto url = parse_url(text);
    if (!url) return {Action::Allow, {}};
    if (auto route = desktop_return_route(*url)) return {Action::ReturnRoute, *route};
    if (is_external_marketing_or_docs(*url)) return {Action::OpenExternally, {}};
    return {Action::Allow, {}};
}

bool NavigationPolicy::opens_checkout_popup(std::string_view text, bool checkout_active) const {
    if (!checkout_active) return false;
    auto url = parse_url(text);
    if (!url || is_external_marketing_or_docs(*url)) return false;
    return url->scheme == "about" || url->scheme == "https";
}

bool is_openable_external_url(std::string_view url) {
    return starts_with(url, "https://") || starts_with(url, "http://") || starts_with(url, "mailto:");
}

}  // namespace kestro::desktop
