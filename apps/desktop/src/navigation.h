#pragma once
// Where a navigation or a new window of the app's webviews goes: it stays in the
// webview, goes to the system browser, or becomes an in-app route.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/native/result.h"

namespace kestro::desktop {

// A URL taken apart just enough for the decisions below.
struct ParsedUrl {
    std::string scheme;  // lower case
    std::string host;    // ASCII letters lowered; empty when the URL has none
    std::string port;    // the digits after the host; empty when there are none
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
    // The loopback origins that serve the app's own server (the local stand-in), e.g.
    // "http://127.0.0.1:8787". Any other loopback page is somebody else's.
    std::vector<std::string> appLoopbackOrigins;
    // The provider's checkout hosts (exact, https): the only outside pages that a
    // checkout lets into the main window.
    std::vector<std::string> checkoutHosts;
};
const HostSettings& defaultHostSettings();

class NavigationPolicy {
  public:
    explicit NavigationPolicy(HostSettings hosts = defaultHostSettings());

    bool isAppNavigation(const ParsedUrl& url) const;
    bool isExternalMarketingOrDocs(const ParsedUrl& url) const;
    bool isPaymentEmbedUrl(const ParsedUrl& url) const;
    // One of the provider's checkout hosts, over https.
    bool isCheckoutProviderUrl(const ParsedUrl& url) const;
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
    // A request for a new window: true when a checkout popup is to be created for
    // the URL (an https page during a checkout; a blank window has nothing to show,
    // since popups get no opener to fill it), false when it goes to the system browser.
    bool opensCheckoutPopup(std::string_view url, bool checkoutActive) const;

  private:
    bool isWebAppHost(std::string_view host) const;
    bool isAppLoopbackOrigin(const ParsedUrl& url) const;
    HostSettings hosts_;
    std::vector<std::string> loopbackOrigins_;  // normalised
};

// How often pages may send the system browser somewhere: a burst of `burst` opens,
// then one more per `interval`.
class OpenRateLimit {
  public:
    using Clock = std::chrono::steady_clock;
    explicit OpenRateLimit(int burst = 3, Clock::duration interval = std::chrono::seconds(2));
    // True (and counted) when one more open is allowed at `now`.
    bool allow(Clock::time_point now = Clock::now());

  private:
    double capacity_;
    Clock::duration interval_;
    double tokens_;
    std::optional<Clock::time_point> last_;
};

// The browser's history keys and buttons, which a writer expects of the app window too:
// Alt+Left / Alt+Right (also on the keypad), the keyboard's Back and Forward keys, and
// the mouse's back (8) and forward (9) buttons. Keys are X keysyms; the modifiers are
// the ones held besides Num Lock and Caps Lock.
enum class HistoryStep { none, back, forward };
struct HeldModifiers {
    bool alt = false;
    bool control = false;
    bool shift = false;
    bool super = false;
};
HistoryStep historyStepForKey(unsigned keysym, HeldModifiers held);
HistoryStep historyStepForMouseButton(unsigned button);

// Opens a URL with the system's handler; an error text on failure.
using UrlOpener = std::function<native::Result<bool>(const std::string& url)>;

}  // namespace kestro::desktop
