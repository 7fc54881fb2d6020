#pragma once
// Where a navigation or a new window of the app's webviews goes: it stays in the
// webview, goes to the system browser, or becomes an in-app route.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace kestro::desktop {

// A URL taken apart just enough for the decisions below.
struct ParsedUrl {
    std::string scheme;  // lower case
    std::string host;    // ASCII letters lowered; empty when the URL has none
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};
std::optional<ParsedUrl> parseUrl(std::string_view text);

// Deployment settings: the host classes.
struct HostSettings {
    std::vector<std::string> webAppHosts;          // exact
    std::vector<std::string> marketingDomains;     // the domain or a subdomain
    std::string paymentProviderDomain;             // registrable domain of the provider
    std::vector<std::string> paymentEmbedDomains;  // the domain or a subdomain
};
const HostSettings& defaultHostSettings();

class NavigationPolicy {
  public:
    explicit NavigationPolicy(HostSettings hosts = defaultHostSettings());

    bool isAppNavigation(const ParsedUrl& url) const;
    bool isExternalMarketingOrDocs(const ParsedUrl& url) const;
    bool isPaymentEmbedUrl(const ParsedUrl& url) const;
    bool shouldStayInWebview(const ParsedUrl& url, bool checkoutActive) const;
    // The in-app route for a return address of the web app: path, "?query", "#fragment".
    std::optional<std::string> desktopReturnRoute(const ParsedUrl& url) const;

    enum class Action { allow, openExternally, returnRoute };
    struct Decision {
        Action action;
        std::string route;  // for returnRoute
    };
    // A top-level navigation of the main webview.
    Decision mainNavigation(std::string_view url, bool checkoutActive) const;
    // A top-level navigation of a checkout popup (allow, openExternally or returnRoute).
    Decision popupNavigation(std::string_view url) const;
    // A request for a new window: true when a checkout popup is to be created,
    // false when the URL goes to the system browser instead.
    bool opensCheckoutPopup(std::string_view url, bool checkoutActive) const;

  private:
    bool isWebAppHost(std::string_view host) const;
    HostSettings hosts_;
};

// `open_external` accepts only these prefixes (letter case as written).
bool isOpenableExternalUrl(std::string_view url);

// Opens a URL with the system's handler; an error text on failure.
using UrlOpener = std::function<Result<bool>(const std::string& url)>;

}  // namespace kestro::desktop
