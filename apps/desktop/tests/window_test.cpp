// The shell's window, bridge and origin checks, in-process against the fixture
// front end. Needs a display (runs inside scripts/desktop-session).
#include "webview/window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "commands/checkout.h"
#include "commands/dispatcher.h"
#include "commands/external.h"
#include "commands/keyboard.h"
#include "commands/keychain.h"
#include "commands/overlay.h"
#include "config.h"
#include "kestro/native/glib_ptr.h"
#include "kestro/native/platform/keyboard_language_watch.h"
#include "kestro/native/secret_store.h"
#include "shell_state.h"
#include "webview/navigation_handlers.h"
#include "webview/web_context.h"

// Xlib defines macros (Status, None) that clash with names above: include it last.
#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

namespace kd = kestro::desktop;
namespace kw = kestro::desktop::webview;
using Json = nlohmann::json;

namespace {

bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}

// Runs an async function body in the page's own world and answers its JSON value,
// or {"exception": text}.
Json runInPage(WebKitWebView* view, const std::string& body) {
    struct State {
        bool done = false;
        Json value;
    } state;
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* s = static_cast<State*>(data);
            kestro::native::GErrorPtr error;
            kestro::native::GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, kestro::native::outPtr(error)));
            if (!value) {
                s->value = Json{{"exception", error ? error->message : "unknown"}};
            } else {
                kestro::native::GCharPtr json(
                    jsc_value_is_undefined(value.get()) ? nullptr : jsc_value_to_json(value.get(), 0));
                s->value = json ? Json::parse(json.get(), nullptr, false) : Json();
            }
            s->done = true;
        },
        &state);
    EXPECT_TRUE(spinUntil([&] { return state.done; })) << "script did not finish: " << body;
    return state.value;
}

// A page of another origin, on loopback.
class ForeignServer {
  public:
    ForeignServer() {
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, &ForeignServer::handle, this, nullptr);
        GError* error = nullptr;
        EXPECT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~ForeignServer() { g_object_unref(server_); }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int hits(const std::string& path) const {
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

  private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer self) {
        auto* s = static_cast<ForeignServer*>(self);
        ++s->hits_[path];
        // The frame reports what it can reach to its parent.
        const std::string page = R"(<!doctype html><html><body>foreign<script>
const seen = {
  ownBridge: typeof window.__KESTRO_NATIVE__,
  handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestro),
};
try { seen.parentBridge = typeof parent.__KESTRO_NATIVE__; } catch (e) { seen.parentBridge = "blocked"; }
try { document.dispatchEvent(new CustomEvent("kestro:invoke", { detail: JSON.stringify({ id: 1, command: "set_checkout_active", args: JSON.stringify({ active: true }) }) })); } catch (e) {}
if (parent !== window) parent.postMessage(JSON.stringify(seen), "*");
</script></body></html>)";
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(), page.size());
    }

    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::map<std::string, int> hits_;
};

class ShellWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    void open(std::string contentSecurityPolicy = kw::defaultContentSecurityPolicy()) {
        config_ = kd::buildConfig().value();
        kw::WebContextOptions options;
        options.dataDir = dir_ + "/data";
        options.cacheDir = dir_ + "/cache";
        options.contentSecurityPolicy = std::move(contentSecurityPolicy);
        context_ = std::make_unique<kw::WebContext>(config_, kd::embeddedFrontEnd(), options);
        kd::commands::registerCheckoutCommands(dispatcher_, state_, [] {});
        window_ = std::make_unique<kw::AppWindow>(
            *context_, config_,
            [this](const std::string& command, const kd::bridge::Json& args,
                   std::function<void(kd::Result<kd::bridge::Json>)> reply) {
                dispatcher_.dispatch(command, args, std::move(reply));
            },
            kw::WindowOptions{});
        ASSERT_TRUE(waitForFixture());
    }

    bool waitForFixture() {
        if (!spinUntil([&] { return window_->pageReady(); })) return false;
        Json ready;
        spinUntil(
            [&] {
                ready = runInPage(view(), "return [window.fixtureReady === true, location.href];");
                return ready[0] == Json(true);
            },
            3000);
        EXPECT_EQ(ready[0], Json(true)) << ready;
        return ready[0] == Json(true);
    }

    void TearDown() override {
        window_.reset();
        context_.reset();
        std::filesystem::remove_all(dir_);
    }

    WebKitWebView* view() const { return window_->view(); }

    Json invoke(const std::string& command, const Json& args) {
        return runInPage(view(), "try { return { value: await window.__KESTRO_NATIVE__.invoke(" +
                                     Json(command).dump() + ", " + args.dump() +
                                     ") }; } catch (e) { return { error: e }; }");
    }

    std::string dir_ = [] {
        char tmpl[] = "/tmp/kestro-window-test.XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    kd::AppConfig config_;
    kd::ShellState state_;
    kd::commands::Dispatcher dispatcher_{kd::commands::Executor{
        [](std::function<void()> job) { job(); },
        [](std::function<void()> job) { job(); },
    }};
    std::unique_ptr<kw::WebContext> context_;
    std::unique_ptr<kw::AppWindow> window_;
};

}  // namespace

TEST_F(ShellWindow, OpensTitledAtItsSizeAndKeepsItsMinimum) {
    open();
    EXPECT_STREQ(gtk_window_get_title(window_->window()), "Kestro Desktop");
    int w = 0, h = 0;
    ASSERT_TRUE(spinUntil([&] {
        gtk_window_get_size(window_->window(), &w, &h);
        return w == 1200 && h == 800;
    })) << w
        << "x" << h;

    gtk_window_resize(window_->window(), 400, 300);
    spinFor(300);
    gtk_window_get_size(window_->window(), &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 640);
}

TEST_F(ShellWindow, ServesTheEmbeddedFrontEndUnderTheAppOrigin) {
    open();
    Json page = runInPage(view(), R"(return {
        origin: location.origin,
        secure: window.isSecureContext,
        status: document.getElementById("status").textContent,
        background: getComputedStyle(document.body).backgroundColor,
    };)");
    EXPECT_EQ(page["origin"], "kestro-app://app");
    EXPECT_EQ(page["secure"], true);
    EXPECT_EQ(page["status"], "bridge present") << "the module script and its import did not run";
    EXPECT_EQ(page["background"], "rgb(34, 170, 102)") << "the style sheet was not applied";

    // An in-app route without a file of its own gets the entry document.
    webkit_web_view_load_uri(view(), "kestro-app://app/documents/42?tab=1");
    ASSERT_TRUE(spinUntil([&] {
        return !webkit_web_view_is_loading(view()) &&
               std::string(webkit_web_view_get_uri(view())) == "kestro-app://app/documents/42?tab=1";
    }));
    Json routed;
    EXPECT_TRUE(spinUntil([&] {
        routed = runInPage(view(), "return [location.pathname, window.fixtureReady === true];");
        return routed == Json{"/documents/42", true};
    })) << routed;
}

TEST_F(ShellWindow, BridgeAnswersCommandsAndReportsFailures) {
    open();
    EXPECT_EQ(invoke("set_checkout_active", {{"active", true}}), (Json{{"value", nullptr}}));
    EXPECT_TRUE(state_.checkoutActive.load());
    EXPECT_EQ(invoke("close_checkout_inline", Json::object()), (Json{{"value", nullptr}}));
    EXPECT_FALSE(state_.checkoutActive.load());

    EXPECT_EQ(invoke("Set_Checkout_Active", {{"active", true}}),
              (Json{{"error", "unknown command: Set_Checkout_Active"}}));
    EXPECT_FALSE(state_.checkoutActive.load());
    EXPECT_EQ(
        invoke("set_checkout_active", {{"active", "yes"}}),
        (Json{{"error", "invalid arguments for command set_checkout_active: `active` must be a boolean"}}));
    EXPECT_EQ(invoke("keychain_get", {{"key", "kestro.jwt"}}),
              (Json{{"error", "keychain_get: not available in this build of Kestro Desktop"}}));
    EXPECT_EQ(window_->bridge().refusedCalls(), 0u);
    EXPECT_EQ(window_->bridge().acceptedCalls(), 5u);
}

TEST_F(ShellWindow, EventsReachListenersInOrderAndWaitForTheFirstListener) {
    open();
    window_->emit("auth-callback", "kestro://auth?code=a&state=b");
    window_->emit("auth-callback", "kestro://x");
    window_->emit("keyboard-language-changed", "ru");  // nobody listens yet
    ASSERT_TRUE(
        spinUntil([&] { return runInPage(view(), "return window.fixtureEvents.length;") == Json(2); }));
    EXPECT_EQ(runInPage(view(), "return window.fixtureEvents;"),
              (Json{"kestro://auth?code=a&state=b", "kestro://x"}));

    Json held = runInPage(view(), R"(
        const got = await new Promise((resolve) => {
            const stop = window.__KESTRO_NATIVE__.listen("keyboard-language-changed", (e) => { stop(); resolve(e); });
        });
        return got;)");
    EXPECT_EQ(held, Json("ru"));
}

TEST_F(ShellWindow, AForeignTopLevelPageGetsNoBridge) {
    open();
    ForeignServer foreign;
    webkit_web_view_load_uri(view(), foreign.url("/page").c_str());
    ASSERT_TRUE(spinUntil([&] { return foreign.hits("/page") == 1 && !webkit_web_view_is_loading(view()); }));
    Json seen = runInPage(view(), R"(return {
        bridge: typeof window.__KESTRO_NATIVE__,
        handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestro),
    };)");
    EXPECT_EQ(seen, (Json{{"bridge", "undefined"}, {"handler", "undefined"}}));
    spinFor(300);
    EXPECT_EQ(window_->bridge().acceptedCalls(), 0u);
    EXPECT_FALSE(state_.checkoutActive.load());
    EXPECT_FALSE(window_->pageReady()) << "events would go to a foreign page";
}

TEST_F(ShellWindow, ACrossOriginFrameGetsNoBridgeEvenWithoutThePolicy) {
    open("");  // no content security policy, so the foreign frame does load
    ForeignServer foreign;
    Json seen = runInPage(view(), "const url = " + Json(foreign.url("/frame")).dump() + R"(;
        return await new Promise((resolve) => {
            window.addEventListener("message", (e) => resolve(JSON.parse(e.data)), { once: true });
            const frame = document.createElement("iframe");
            frame.src = url;
            document.body.appendChild(frame);
        });)");
    EXPECT_EQ(seen,
              (Json{{"ownBridge", "undefined"}, {"handler", "undefined"}, {"parentBridge", "blocked"}}));
    spinFor(300);
    EXPECT_EQ(window_->bridge().acceptedCalls(), 0u);
    EXPECT_FALSE(state_.checkoutActive.load());
    // And a popup is never opened for the page.
    EXPECT_EQ(runInPage(view(), "return window.open('kestro-app://app/about') === null;"), Json(true));
}

TEST_F(ShellWindow, ThePolicyKeepsForeignFramesOut) {
    open();
    ForeignServer foreign;
    runInPage(view(), "const frame = document.createElement('iframe'); frame.src = " +
                          Json(foreign.url("/frame")).dump() +
                          "; document.body.appendChild(frame); return true;");
    spinFor(800);
    EXPECT_EQ(foreign.hits("/frame"), 0);
}

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    return out;
}

// A fake system browser that records the URLs it is given, registered before
// anything in the process asks GIO for handlers (GIO reads its tables once).
std::string fakeBrowserDir;

void installFakeBrowser() {
    char tmpl[] = "/tmp/kestro-fake-browser.XXXXXX";
    fakeBrowserDir = mkdtemp(tmpl);
    const std::string data = fakeBrowserDir + "/xdg-data";
    const std::string config = fakeBrowserDir + "/xdg-config";
    std::filesystem::create_directories(data + "/applications");
    std::filesystem::create_directories(config);
    std::ofstream(fakeBrowserDir + "/fake-browser")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << fakeBrowserDir << "/browser-urls.txt\n";
    std::filesystem::permissions(fakeBrowserDir + "/fake-browser", std::filesystem::perms::owner_all);
    std::ofstream(data + "/applications/kestro-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=" << fakeBrowserDir
        << "/fake-browser %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(config + "/mimeapps.list") << "[Default Applications]\n"
                                                "x-scheme-handler/http=kestro-test-browser.desktop\n"
                                                "x-scheme-handler/https=kestro-test-browser.desktop\n";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (std::system(("update-desktop-database " + data + "/applications").c_str()) != 0) {
        std::fprintf(stderr, "update-desktop-database failed\n");
    }
}

// The shell with its native commands and navigation handlers, and a fake system
// browser that records the URLs it is given.
class NativeShell : public ShellWindow {
  protected:
    void SetUp() override {
        browserLog_ = fakeBrowserDir + "/browser-urls.txt";
        std::filesystem::remove(browserLog_);
        namespace kc = kd::commands;
        kc::registerExternalCommands(dispatcher_, kw::openWithDefaultHandler);
        kc::registerKeychainCommands(dispatcher_, kestro::native::makeSecretServiceStore());
        kc::registerOverlayCommands(dispatcher_, kc::systemOverlayLauncher());
        kc::registerKeyboardCommands(dispatcher_, [this]() -> std::optional<std::string> {
            return keyboard_ ? keyboard_->currentLanguage() : std::nullopt;
        });
        open();
        navigation_ = std::make_unique<kw::NavigationHandlers>(kd::NavigationPolicy(), state_, windows_,
                                                               kw::openWithDefaultHandler, [] {});
        navigation_->install(*window_);
        windows_.add(window_.get());
        // Listen to the navigation events the way the front end does.
        runInPage(view(), R"(window.navigations = [];
            window.__KESTRO_NATIVE__.listen("desktop-navigate", (route) => window.navigations.push(route));
            window.languages = [];
            window.__KESTRO_NATIVE__.listen("keyboard-language-changed", (tag) => window.languages.push(tag));
            return true;)");
    }
    void TearDown() override {
        navigation_.reset();
        keyboard_.reset();
        ShellWindow::TearDown();
    }

    std::string browserLog_;
    kw::WindowRegistry windows_;
    std::unique_ptr<kw::NavigationHandlers> navigation_;
    std::unique_ptr<kestro::native::KeyboardLanguageWatch> keyboard_;
};

}  // namespace

TEST_F(NativeShell, AMarketingLinkOpensInTheBrowserAndThePageStays) {
    runInPage(view(), R"(const a = document.createElement("a");
        a.href = "https://blog.kestro.ai/post?id=7";
        document.body.appendChild(a);
        a.click();
        return true;)");
    ASSERT_TRUE(spinUntil([&] { return readText(browserLog_).find("blog.kestro.ai") != std::string::npos; }));
    EXPECT_EQ(readText(browserLog_), "https://blog.kestro.ai/post?id=7\n");
    spinFor(200);
    EXPECT_STREQ(webkit_web_view_get_uri(view()), "kestro-app://app/");
    EXPECT_EQ(runInPage(view(), "return window.fixtureReady === true;"), Json(true));
}

TEST_F(NativeShell, AWebAppReturnAddressBecomesAnInAppRoute) {
    state_.checkoutActive.store(true);
    runInPage(view(),
              R"(location.href = "https://app.kestro.ai/dashboard/docs?tab=recent#top"; return true;)");
    ASSERT_TRUE(spinUntil([&] { return runInPage(view(), "return window.navigations.length;") == Json(1); }));
    EXPECT_EQ(runInPage(view(), "return window.navigations;"),
              Json::array({"/dashboard/docs?tab=recent#top"}));
    EXPECT_STREQ(webkit_web_view_get_uri(view()), "kestro-app://app/");
    EXPECT_FALSE(state_.checkoutActive.load());
    EXPECT_EQ(readText(browserLog_), "");
}

TEST_F(NativeShell, PopupsOpenOnlyDuringACheckout) {
    EXPECT_EQ(runInPage(view(), "return window.open('https://js.stripe.com/v3/3ds') === null;"), Json(true));
    ASSERT_TRUE(spinUntil([&] { return !readText(browserLog_).empty(); }));
    EXPECT_EQ(readText(browserLog_), "https://js.stripe.com/v3/3ds\n");
    EXPECT_TRUE(navigation_->popupLabels().empty());

    state_.checkoutActive.store(true);
    EXPECT_EQ(runInPage(view(), "window.first = window.open('about:blank'); return window.first !== null;"),
              Json(true));
    EXPECT_EQ(runInPage(view(), "window.second = window.open('about:blank'); return window.second !== null;"),
              Json(true));
    EXPECT_EQ(navigation_->popupLabels(), (std::vector<std::string>{"checkout-popup-0", "checkout-popup-1"}));
    // The popup has no command bridge of its own.
    EXPECT_EQ(runInPage(view(), "return typeof window.first.__KESTRO_NATIVE__;"), Json("undefined"));
}

TEST_F(NativeShell, OpenExternalRefusesOtherSchemes) {
    EXPECT_EQ(invoke("open_external", {{"url", "ftp://x"}}),
              (Json{{"error", "unsupported external url scheme"}}));
    EXPECT_EQ(invoke("open_external", {{"url", "https://kestro.ai/help"}}), (Json{{"value", nullptr}}));
    ASSERT_TRUE(spinUntil([&] { return !readText(browserLog_).empty(); }));
    EXPECT_EQ(readText(browserLog_), "https://kestro.ai/help\n");
}

TEST_F(NativeShell, KeychainItemsAreSharedThroughTheSecretService) {
    EXPECT_EQ(invoke("keychain_set", {{"key", "kestro.jwt"}, {"value", "token-from-the-shell"}}),
              (Json{{"value", nullptr}}));
    EXPECT_EQ(commandOutput("secret-tool lookup service ai.kestro.shared account kestro.jwt"),
              "token-from-the-shell");
    EXPECT_EQ(invoke("keychain_get", {{"key", "kestro.jwt"}}), (Json{{"value", "token-from-the-shell"}}));
    EXPECT_EQ(invoke("keychain_delete", {{"key", "kestro.jwt"}}), (Json{{"value", nullptr}}));
    EXPECT_EQ(invoke("keychain_get", {{"key", "kestro.jwt"}}), (Json{{"value", nullptr}}));
}

TEST_F(NativeShell, SwitchingTheKeyboardGroupEmitsItsLanguage) {
    ASSERT_EQ(std::system("setxkbmap -layout us,ru"), 0);
    keyboard_ = kestro::native::openKeyboardLanguageWatch();
    ASSERT_TRUE(keyboard_);
    keyboard_->onChange([this](std::optional<std::string> tag) {
        windows_.emitToAll("keyboard-language-changed", tag ? nlohmann::json(*tag) : nlohmann::json());
    });
    EXPECT_EQ(invoke("keyboard_language", Json::object()), (Json{{"value", "en"}}));

    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XkbLockGroup(display, XkbUseCoreKbd, 1);
    XFlush(display);
    ASSERT_TRUE(
        spinUntil([&] { return runInPage(view(), "return window.languages.length;").get<int>() >= 1; }));
    EXPECT_EQ(runInPage(view(), "return window.languages.at(-1);"), Json("ru"));
    EXPECT_EQ(invoke("keyboard_language", Json::object()), (Json{{"value", "ru"}}));

    XkbLockGroup(display, XkbUseCoreKbd, 0);
    XFlush(display);
    ASSERT_TRUE(
        spinUntil([&] { return runInPage(view(), "return window.languages.at(-1);") == Json("en"); }));
    std::system("setxkbmap -layout us");
}

TEST_F(NativeShell, EnsureRunningStartsAStubOverlayOnce) {
    const std::string stubDir = dir_ + "/overlay";
    std::filesystem::create_directories(stubDir);
    const std::string stub = stubDir + "/KestroOverlay";
    const std::string log = dir_ + "/overlay-starts.txt";
    std::ofstream(stub) << "#!/bin/sh\necho $$ >> " << log
                        << "\ntrap 'kill $!; exit 0' TERM\nsleep 30 & wait\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    setenv("KESTRO_OVERLAY_APP", stub.c_str(), 1);

    EXPECT_EQ(invoke("overlay_is_running", Json::object()), (Json{{"value", false}}));
    EXPECT_EQ(invoke("overlay_ensure_running", Json::object()), (Json{{"value", true}}));
    ASSERT_TRUE(spinUntil([&] { return !readText(log).empty(); }));
    ASSERT_TRUE(spinUntil([&] {
        return invoke("overlay_is_running", Json::object()) == Json{{"value", true}};
    }));
    EXPECT_EQ(invoke("overlay_ensure_running", Json::object()), (Json{{"value", true}}));
    spinFor(300);
    const std::string starts = readText(log);
    EXPECT_EQ(std::count(starts.begin(), starts.end(), '\n'), 1) << starts;
    unsetenv("KESTRO_OVERLAY_APP");
    std::system(("kill " + starts).c_str());
}

int main(int argc, char** argv) {
    installFakeBrowser();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::filesystem::remove_all(fakeBrowserDir);
    return rc;
}
