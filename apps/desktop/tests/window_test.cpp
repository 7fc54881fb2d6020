// The shell's window, bridge and origin checks, in-process against the fixture
// front end. Needs a display (runs inside scripts/desktop-session).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "commands/checkout.hpp"
#include "commands/dispatcher.hpp"
#include "config.hpp"
#include "shell_state.hpp"
#include "webview/web_context.hpp"
#include "webview/window.hpp"

namespace kd = kestro::desktop;
namespace kw = kestro::desktop::webview;
using Json = nlohmann::json;

namespace {

bool spin_until(const std::function<bool()>& done, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

void spin_for(int ms) {
    spin_until([] { return false; }, ms);
}

// Runs an async function body in the page's own world and answers its JSON value,
// or {"exception": text}.
Json run_in_page(WebKitWebView* view, const std::string& body) {
    struct State {
        bool done = false;
        Json value;
    } state;
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* s = static_cast<State*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                s->value = Json{{"exception", error ? error->message : "unknown"}};
                if (error) g_error_free(error);
            } else {
                gchar* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
                s->value = json ? Json::parse(json, nullptr, false) : Json();
                g_free(json);
                g_object_unref(value);
            }
            s->done = true;
        },
        &state);
    EXPECT_TRUE(spin_until([&] { return state.done; })) << "script did not finish: " << body;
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

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int hits(const std::string& path) const {
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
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

    void open(std::string content_security_policy = kw::default_content_security_policy()) {
        config_ = kd::build_config().value();
        kw::WebContextOptions options;
        options.data_dir = dir_ + "/data";
        options.cache_dir = dir_ + "/cache";
        options.content_security_policy = std::move(content_security_policy);
        context_ = std::make_unique<kw::WebContext>(config_, kd::embedded_front_end(), options);
        kd::commands::register_checkout_commands(dispatcher_, state_, [] {});
        window_ = std::make_unique<kw::AppWindow>(*context_, config_, dispatcher_, kw::WindowOptions{});
        ASSERT_TRUE(wait_for_fixture());
    }

    bool wait_for_fixture() {
        if (!spin_until([&] { return window_->page_ready(); })) return false;
        Json ready;
        spin_until([&] {
            ready = run_in_page(view(), "return [window.fixtureReady === true, location.href];");
            return ready[0] == Json(true);
        }, 3000);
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
        return run_in_page(view(), "try { return { value: await window.__KESTRO_NATIVE__.invoke(" +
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
    ASSERT_TRUE(spin_until([&] {
        gtk_window_get_size(window_->window(), &w, &h);
        return w == 1200 && h == 800;
    })) << w << "x" << h;

    gtk_window_resize(window_->window(), 400, 300);
    spin_for(300);
    gtk_window_get_size(window_->window(), &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 640);
}

TEST_F(ShellWindow, ServesTheEmbeddedFrontEndUnderTheAppOrigin) {
    open();
    Json page = run_in_page(view(), R"(return {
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
    ASSERT_TRUE(spin_until([&] {
        return !webkit_web_view_is_loading(view()) &&
               std::string(webkit_web_view_get_uri(view())) == "kestro-app://app/documents/42?tab=1";
    }));
    Json routed;
    EXPECT_TRUE(spin_until([&] {
        routed = run_in_page(view(), "return [location.pathname, window.fixtureReady === true];");
        return routed == Json{"/documents/42", true};
    })) << routed;
}

TEST_F(ShellWindow, BridgeAnswersCommandsAndReportsFailures) {
    open();
    EXPECT_EQ(invoke("set_checkout_active", {{"active", true}}), (Json{{"value", nullptr}}));
    EXPECT_TRUE(state_.checkout_active.load());
    EXPECT_EQ(invoke("close_checkout_inline", Json::object()), (Json{{"value", nullptr}}));
    EXPECT_FALSE(state_.checkout_active.load());

    EXPECT_EQ(invoke("Set_Checkout_Active", {{"active", true}}),
              (Json{{"error", "unknown command: Set_Checkout_Active"}}));
    EXPECT_FALSE(state_.checkout_active.load());
    EXPECT_EQ(invoke("set_checkout_active", {{"active", "yes"}}),
              (Json{{"error", "invalid arguments for command set_checkout_active: `active` must be a boolean"}}));
    EXPECT_EQ(invoke("keychain_get", {{"key", "kestro.jwt"}}),
              (Json{{"error", "keychain_get: not available in this build of Kestro Desktop"}}));
    EXPECT_EQ(window_->bridge().refused_calls(), 0u);
    EXPECT_EQ(window_->bridge().accepted_calls(), 5u);
}

TEST_F(ShellWindow, EventsReachListenersInOrderAndWaitForTheFirstListener) {
    open();
    window_->emit("auth-callback", "kestro://auth?code=a&state=b");
    window_->emit("auth-callback", "kestro://x");
    window_->emit("keyboard-language-changed", "ru");  // nobody listens yet
    ASSERT_TRUE(spin_until([&] { return run_in_page(view(), "return window.fixtureEvents.length;") == Json(2); }));
    EXPECT_EQ(run_in_page(view(), "return window.fixtureEvents;"),
              (Json{"kestro://auth?code=a&state=b", "kestro://x"}));

    Json held = run_in_page(view(), R"(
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
    ASSERT_TRUE(spin_until([&] { return foreign.hits("/page") == 1 && !webkit_web_view_is_loading(view()); }));
    Json seen = run_in_page(view(), R"(return {
        bridge: typeof window.__KESTRO_NATIVE__,
        handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestro),
    };)");
    EXPECT_EQ(seen, (Json{{"bridge", "undefined"}, {"handler", "undefined"}}));
    spin_for(300);
    EXPECT_EQ(window_->bridge().accepted_calls(), 0u);
    EXPECT_FALSE(state_.checkout_active.load());
    EXPECT_FALSE(window_->page_ready()) << "events would go to a foreign page";
}

TEST_F(ShellWindow, ACrossOriginFrameGetsNoBridgeEvenWithoutThePolicy) {
    open("");  // no content security policy, so the foreign frame does load
    ForeignServer foreign;
    Json seen = run_in_page(view(), "const url = " + Json(foreign.url("/frame")).dump() + R"(;
        return await new Promise((resolve) => {
            window.addEventListener("message", (e) => resolve(JSON.parse(e.data)), { once: true });
            const frame = document.createElement("iframe");
            frame.src = url;
            document.body.appendChild(frame);
        });)");
    EXPECT_EQ(seen, (Json{{"ownBridge", "undefined"}, {"handler", "undefined"}, {"parentBridge", "blocked"}}));
    spin_for(300);
    EXPECT_EQ(window_->bridge().accepted_calls(), 0u);
    EXPECT_FALSE(state_.checkout_active.load());
    // And a popup is never opened for the page.
    EXPECT_EQ(run_in_page(view(), "return window.open('kestro-app://app/about') === null;"), Json(true));
}

TEST_F(ShellWindow, ThePolicyKeepsForeignFramesOut) {
    open();
    ForeignServer foreign;
    run_in_page(view(), "const frame = document.createElement('iframe'); frame.src = " +
                            Json(foreign.url("/frame")).dump() + "; document.body.appendChild(frame); return true;");
    spin_for(800);
    EXPECT_EQ(foreign.hits("/frame"), 0);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
