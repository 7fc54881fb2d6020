/*
 * Sorts addresses by where they may go: into the webview, out to the system browser, or back into
 * the app as a route; it also paces browser opens and maps history keys and buttons to steps. Raw
 * text comes in through mainNavigation, popupNavigation or opensCheckoutPopup, which split it with
 * parseUrl and test the parts against the host lists in HostSettings. The order of those tests
 * matters because the lists overlap. NavigationPolicy does not change after construction and gets
 * the checkout state as an argument, while OpenRateLimit changes as it is asked.
 */
#include "navigation.h"

#include <algorithm>
#include <cctype>

#include "inline_checkout.h"

namespace kestro::desktop {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The dot before the domain must be there: "app.kestro.ai" is under "kestro.ai" (index 13 - 9 - 1
// = 3 is the dot), while "notkestro.ai" is not. The size test keeps that index in range and turns
// down a bare ".kestro.ai".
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
    // The fragment is cut off before the query is looked for, since a question mark after the hash
    // belongs to the fragment.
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
        std::string_view port;
        // An IPv6 address has colons of its own, so its port is looked for only after the bracket:
        // "[::1]:8787" gives host "[::1]", brackets kept, and port "8787".
        if (starts_with(host, "[")) {
            const auto close = host.find(']');
            if (close != std::string_view::npos && close + 1 < host.size() && host[close + 1] == ':') {
                port = host.substr(close + 2);
            }
            host = host.substr(0, close == std::string_view::npos ? host.size() : close + 1);
        } else if (auto colonAt = host.rfind(':'); colonAt != std::string_view::npos) {
            port = host.substr(colonAt + 1);
            host = host.substr(0, colonAt);
        }
        url.host = lower(host);
        url.port = std::string(port);
        if (isHttp(url) && url.host.empty()) return std::nullopt;
    } else {
        // Without "//" there is no authority, so host and port stay empty: "about:blank" has just
        // the path "blank".
        url.path = std::string(rest);
    }
    return url;
}

const HostSettings& defaultHostSettings() {
    // Built on the first call and shared from then on. Hosts are compared with the lowered host
    // from parseUrl, so entries must be written in lower case.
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
        // The front end's local server (its default API base).
        {"http://127.0.0.1:8787"},
        checkout::defaultCheckoutProviderHosts().checkoutHosts,
    };
    return settings;
}

namespace {

// scheme://host[:port], without the scheme's default port.
std::string originOf(const ParsedUrl& url) {
    std::string origin = url.scheme + "://" + url.host;
    const bool defaultPort = url.port.empty() || (url.scheme == "http" && url.port == "80") ||
                             (url.scheme == "https" && url.port == "443");
    if (!defaultPort) origin += ":" + url.port;
    return origin;
}

}  // namespace

NavigationPolicy::NavigationPolicy(HostSettings hosts) : hosts_(std::move(hosts)) {
    for (const auto& origin : hosts_.appLoopbackOrigins) {
        // An entry that does not parse is dropped without a message and so matches nothing.
        if (auto parsed = parseUrl(origin)) loopbackOrigins_.push_back(originOf(*parsed));
    }
}

bool NavigationPolicy::isWebAppHost(std::string_view host) const {
    return std::find(hosts_.webAppHosts.begin(), hosts_.webAppHosts.end(), host) != hosts_.webAppHosts.end();
}

bool NavigationPolicy::isAppLoopbackOrigin(const ParsedUrl& url) const {
    return std::find(loopbackOrigins_.begin(), loopbackOrigins_.end(), originOf(url)) !=
           loopbackOrigins_.end();
}

bool NavigationPolicy::isAppNavigation(const ParsedUrl& url) const {
    if (!isHttp(url)) return true;
    return isWebAppHost(url.host) || isAppLoopbackOrigin(url);
}

bool NavigationPolicy::isExternalMarketingOrDocs(const ParsedUrl& url) const {
    if (!isHttp(url) || url.host.empty()) return false;
    for (const auto& domain : hosts_.marketingDomains) {
        // The app's hosts lie under the marketing domains: "app.kestro.ai" is under "kestro.ai"
        // and would be sent to the browser without the second test.
        if (isOrUnder(url.host, domain) && !isAppNavigation(url)) return true;
    }
    const std::string& provider = hosts_.paymentProviderDomain;
    if (url.host == provider || url.host == "www." + provider || url.host == "docs." + provider) return true;
    // Other subdomains of the provider may carry the checkout itself, so only their legal pages
    // count as external, judged by the start of the path.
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

bool NavigationPolicy::isCheckoutProviderUrl(const ParsedUrl& url) const {
    return url.scheme == "https" && std::find(hosts_.checkoutHosts.begin(), hosts_.checkoutHosts.end(),
                                              url.host) != hosts_.checkoutHosts.end();
}

bool NavigationPolicy::shouldStayInWebview(const ParsedUrl& url, bool checkoutActive) const {
    if (isExternalMarketingOrDocs(url)) return false;
    if (isAppNavigation(url)) return true;
    if (isPaymentEmbedUrl(url)) return true;
    // A checkout keeps the provider's own pages in the window, not any page at all: a
    // page that gets the window (a popup's script, a redirect) could not give it back.
    return checkoutActive && isCheckoutProviderUrl(url);
}

std::optional<std::string> NavigationPolicy::desktopReturnRoute(const ParsedUrl& url) const {
    if (!isHttp(url) || !isWebAppHost(url.host)) return std::nullopt;
    if (!starts_with(url.path, "/billing") && !starts_with(url.path, "/dashboard") &&
        !starts_with(url.path, "/app")) {
        return std::nullopt;
    }
    std::string route = url.path;
    // A query that is present but empty still leaves its "?" in the route.
    if (url.query) route += "?" + *url.query;
    if (url.fragment) route += "#" + *url.fragment;
    return route;
}

NavigationPolicy::Decision NavigationPolicy::mainNavigation(std::string_view text,
                                                            bool checkoutActive) const {
    auto url = parseUrl(text);
    // Something that does not read as a URL is not ours to open anywhere.
    if (!url) return {Action::allow, {}};
    // Has to come before the stay test, which would accept a web app host and load the remote page
    // in place of the in-app route.
    if (auto route = desktopReturnRoute(*url)) return {Action::returnRoute, *route};
    if (shouldStayInWebview(*url, checkoutActive)) return {Action::allow, {}};
    return {Action::openExternally, {}};
}

NavigationPolicy::Decision NavigationPolicy::popupNavigation(std::string_view text) const {
    auto url = parseUrl(text);
    if (!url) return {Action::allow, {}};
    if (auto route = desktopReturnRoute(*url)) return {Action::returnRoute, *route};
    if (isExternalMarketingOrDocs(*url)) return {Action::openExternally, {}};
    // Unlike the main window, a popup may go on to hosts that are on no list.
    return {Action::allow, {}};
}

bool NavigationPolicy::opensCheckoutPopup(std::string_view text, bool checkoutActive) const {
    if (!checkoutActive) return false;
    auto url = parseUrl(text);
    if (!url || isExternalMarketingOrDocs(*url)) return false;
    return url->scheme == "https";
}

OpenRateLimit::OpenRateLimit(int burst, Clock::duration interval)
    : capacity_(burst), interval_(interval), tokens_(burst) {}

// A token bucket that keeps fractions. With the defaults, three calls at 0 s pass and a fourth
// fails; at 1 s there is 0.5 of a token, still refused; at 2 s there is 1.0, and the call passes.
bool OpenRateLimit::allow(Clock::time_point now) {
    if (last_ && now > *last_) {
        const double refill =
            std::chrono::duration<double>(now - *last_) / std::chrono::duration<double>(interval_);
        tokens_ = std::min(capacity_, tokens_ + refill);
    }
    // Moves on after a refusal too, since that time is already credited, but never backwards, or
    // the same stretch would be credited twice.
    if (!last_ || now > *last_) last_ = now;
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
}

HistoryStep historyStepForKey(unsigned keysym, HeldModifiers held) {
    // X keysyms: Left, Right, KP_Left, KP_Right, XF86Back, XF86Forward.
    constexpr unsigned kLeft = 0xff51, kRight = 0xff53, kPadLeft = 0xff96, kPadRight = 0xff98;
    constexpr unsigned kBackKey = 0x1008ff26, kForwardKey = 0x1008ff27;
    // The dedicated keys are tested before the modifiers, so they work whatever else is held.
    if (keysym == kBackKey) return HistoryStep::back;
    if (keysym == kForwardKey) return HistoryStep::forward;
    // Only Alt alone: Ctrl+Alt+arrows switch workspaces, Shift+Alt+arrows select in some editors.
    if (!held.alt || held.control || held.shift || held.super) return HistoryStep::none;
    if (keysym == kLeft || keysym == kPadLeft) return HistoryStep::back;
    if (keysym == kRight || keysym == kPadRight) return HistoryStep::forward;
    return HistoryStep::none;
}

HistoryStep historyStepForMouseButton(unsigned button) {
    if (button == 8) return HistoryStep::back;
    if (button == 9) return HistoryStep::forward;
    return HistoryStep::none;
}

}  // namespace kestro::desktop
