#pragma once
// Where a navigation or a new window of the app's webviews goes: it stays in the
// webview, goes to the system browser, or becomes an in-app route.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::desktop {

// A URL taken apart just enough for the decisions below.
struct ParsedUrl {
    std::string scheme;  // lower case
    std::string host;    // ASCII letters lowered; empty when the URL has none
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};
std::optional<ParsedUrl> parse_url(std::string_view text);

// Deployment settings: the host classes.
struct HostSettings {
    std::vector<std::string> web_app_hosts;          // exact
    std::vector<std::string> marketing_domains;      // the domain or a subdomain
    std::string payment_provider_domain;             // registrable domain of the provider
    std::vector<std::string> payment_embed_domains;  // the domain or a subdomain
};
const HostSettings& default_host_settings();

class NavigationPolicy {
  public:
    explicit NavigationPolicy(HostSettings hosts = default_host_settings());

    bool is_app_navigation(const ParsedUrl& url) const;
    bool is_external_marketing_or_docs(const ParsedUrl& url) const;
    bool is_payment_embed_url(const ParsedUrl& url) const;
    bool should_stay_in_webview(const ParsedUrl& url, bool checkout_active) const;
    // The in-app route for a return address of the web app: path, "?query", "#fragment".
    std::optional<std::string> desktop_return_route(const ParsedUrl& url) const;

    enum class Action { Allow, OpenExternally, ReturnRoute };
    struct Decision {
        Action action;
        std::string route;  // for ReturnRoute
    };
    // A top-level navigation of the main webview.
    Decision main_navigation(std::string_view url, bool checkout_active) const;
    // A top-level navigation of a checkout popup (Allow, OpenExternally or ReturnRoute).
    Decision popup_navigation(std::string_view url) const;
    // A request for a new window: true when a checkout popup is to be created,
    // false when the URL goes to the system browser instead.
    bool opens_checkout_popup(std::string_view url, bool checkout_active) const;

  private:
    bool is_web_app_host(std::string_view host) const;
    HostSettings hosts_;
};

// `open_external` accepts only these prefixes (letter case as written).
bool is_openable_external_url(std::string_view url);

}  // namespace kestro::desktop
