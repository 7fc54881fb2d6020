// The shell's window, bridge and origin checks, in-process against the fixture
// front end. Needs a display (runs inside scripts/desktop-session).
#include "webview/window.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "commands/checkout.h"
#include "commands/dispatcher.h"
#include "commands/external.h"
#include "commands/keyboard.h"
#include "commands/keychain.h"
#include "commands/overlay.h"
#include "config.h"
#include "inline_checkout_controller.h"
#include "kestro/native/glib_ptr.h"
#include "kestro/native/platform/keyboard_language_watch.h"
#include "kestro/native/secret_store.h"
#include "loopback_client.h"
#include "shell_state.h"
#include "webview/inline_checkout_views.h"
#include "webview/navigation_handlers.h"
#include "webview/web_context.h"

// Xlib defines macros (Status, None) that clash with names above: include it last.
#include <X11/XKBlib.h>
#include <gdk/gdkx.h>

namespace native = kestro::native;

namespace kd = kestro::desktop;
namespace kw = kestro::desktop::webview;
using Json = nlohmann::json;

namespace {

// Turns the default GLib main loop on the test's own thread until done() holds or the time is up.
// GTK signals, WebKit replies and the loopback servers' requests are all delivered from this loop,
// so a plain sleep would leave them waiting. The condition is tested before the deadline, so one
// that already holds returns true without turning the loop. done() may itself run a script and so
// spin inside this spin.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // FALSE makes the iteration return when nothing is pending, so the deadline is still
        // checked on a quiet loop. The 1 ms sleep after it keeps the wait from taking a whole
        // core.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// A condition that never holds uses up the whole time while events keep flowing. Tests call this
// before asserting that something did not happen, since checking at once would pass before the
// unwanted event had a chance to arrive.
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
    // The text is a function body, so scripts may use return and await, and a returned promise is
    // awaited before the callback runs. Length -1 means the text ends at its NUL. The null world
    // name selects the page's own world, where the page's globals such as window.fixtureReady can
    // be seen.
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* s = static_cast<State*>(data);
            kestro::native::GErrorPtr error;
            kestro::native::GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, kestro::native::outPtr(error)));
            // A script that throws or whose promise is rejected gives no value but an error. It
            // becomes an ordinary answer here, so the comparison in the calling test fails with
            // the script's message in view.
            if (!value) {
                s->value = Json{{"exception", error ? error->message : "unknown"}};
            } else {
                // undefined has no JSON form and is answered as null, the same as a script that
                // returns null. Parsing runs with exceptions off because an exception must not
                // travel through the C callback.
                kestro::native::GCharPtr json(
                    jsc_value_is_undefined(value.get()) ? nullptr : jsc_value_to_json(value.get(), 0));
                s->value = json ? Json::parse(json.get(), nullptr, false) : Json();
            }
            s->done = true;
        },
        &state);
    // The function returns a value, so it has to use EXPECT; ASSERT would need a void function.
    EXPECT_TRUE(spinUntil([&] { return state.done; })) << "script did not finish: " << body;
    return state.value;
}

// A page of another origin, on loopback.
class ForeignServer {
  public:
    // Port 0 lets the system pick a free port, which is then read back from the server's own list
    // of addresses. The null path makes one handler answer every path. The handler gets this as
    // its data, so the object has to stay where it was built.
    ForeignServer() {
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, &ForeignServer::handle, this, nullptr);
        GError* error = nullptr;
        EXPECT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        // The caller owns both the list and the GUri entries, so each entry is unreferenced along
        // with the list.
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~ForeignServer() { g_object_unref(server_); }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // A path that was never requested gives 0, and find() keeps the question from adding an entry
    // to the map.
    int hits(const std::string& path) const {
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

  private:
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer self) {
        auto* s = static_cast<ForeignServer*>(self);
        // Counted before the answer is sent, on the same thread that runs the tests' main loop, so
        // the map needs no lock.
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
        // The page text is a local string, so libsoup is told to copy it; the body is sent after
        // this function has returned.
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(), page.size());
    }

    SoupServer* server_ = nullptr;
    int port_ = 0;
    std::map<std::string, int> hits_;
};

// Gives each test its own storage folder, state and dispatcher. A test calls open() itself, which
// lets it choose the content policy or spoil the data folder first. From then on a command travels
// from the page through the window's bridge into dispatcher_, whose handlers change state_, and
// the reply goes back to the script that runInPage is waiting for.
class ShellWindow : public ::testing::Test {
  protected:
    // gtk_init_check reports a missing display as false where gtk_init would end the whole test
    // program. Once per suite is enough, because GTK stays initialised for the process.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    void open(std::string contentSecurityPolicy = kw::defaultContentSecurityPolicy()) {
        config_ = kd::buildConfig().value();
        kw::WebContextOptions options;
        options.dataDir = dir_ + "/data";
        options.cacheDir = dir_ + "/cache";
        options.contentSecurityPolicy = std::move(contentSecurityPolicy);
        // The window is built on this context, so the context comes first here and goes last in
        // TearDown.
        context_ = std::make_unique<kw::WebContext>(config_, kd::embeddedFrontEnd(), options);
        // The empty function is what closing an inline checkout calls. This fixture has no such
        // view, so here the close command shows its effect through state_.checkoutActive.
        kd::commands::registerCheckoutCommands(dispatcher_, state_, [] {});
        window_ = std::make_unique<kw::AppWindow>(
            *context_, config_,
            [this](const std::string& command, const kd::bridge::Json& args,
                   std::function<void(kestro::native::Result<kd::bridge::Json>)> reply) {
                dispatcher_.dispatch(command, args, std::move(reply));
            },
            kw::WindowOptions{});
        ASSERT_TRUE(waitForFixture());
    }

    // Waits in two stages: first for the window to count the page as ready, then for the fixture's
    // own script to set its flag. The second stage asks again and again, since the flag may be set
    // some time after the first. Tests call it once more after a navigation that loads the app
    // anew.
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
        // The window was made from the context, so it is destroyed first.
        window_.reset();
        context_.reset();
        // WebKit's helper processes may still be writing or deleting their storage in the
        // directory for a moment: a vanished entry is not a failure; try again briefly.
        for (int attempt = 0; attempt < 20; ++attempt) {
            // The error_code form reports trouble without throwing. Up to 20 tries 50 ms apart
            // give the helper processes about a second. An error still counts as done when the
            // folder itself is gone, which covers entries that vanished during the walk.
            std::error_code error;
            std::filesystem::remove_all(dir_, error);
            if (!error || !std::filesystem::exists(dir_)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    WebKitWebView* view() const { return window_->view(); }

    // Real input through the X server, so that the page sees a user's gesture.
    std::string windowId() const {
        // The decimal X window id is the form xdotool takes on its command line. The GDK window
        // has to exist by now, so this is for use after open().
        return std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window_->window()))));
    }
    // The coordinates count from the window's top left corner. --sync makes xdotool wait until the
    // pointer has arrived, so the click does not land at the old position.
    void clickInWindow(int x, int y) {
        const std::string command = "xdotool mousemove --sync --window " + windowId() + " " +
                                    std::to_string(x) + " " + std::to_string(y) + " click 1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The focus is moved first because the keys are sent to whichever window holds it. Several
    // keys may be given, separated by spaces, in xdotool's names, such as alt+Home.
    void pressKeys(const std::string& keys) {
        const std::string command = "xdotool windowfocus --sync " + windowId() + " key " + keys;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    Json invoke(const std::string& command, const Json& args) {
        return runInPage(view(), "try { return { value: await window.__KESTRO_NATIVE__.invoke(" +
                                     Json(command).dump() + ", " + args.dump() +
                                     ") }; } catch (e) { return { error: e }; }");
    }

    std::string dir_ = [] {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        // The initialiser runs for each fixture object, which means once per test, and no test
        // sees another's storage.
        char tmpl[] = "/tmp/kestro-window-test.XXXXXX";
        return std::string(mkdtemp(tmpl));
    }();
    kd::AppConfig config_;
    kd::ShellState state_;
    // Both hooks of the executor run the job in place, so handlers run on the test's thread and no
    // worker thread has to be waited for.
    kd::commands::Dispatcher dispatcher_{kd::commands::Executor{
        [](std::function<void()> job) { job(); },
        [](std::function<void()> job) { job(); },
    }};
    // Declared before window_, so that even without TearDown the members are destroyed in the
    // right order, the window first.
    std::unique_ptr<kw::WebContext> context_;
    std::unique_ptr<kw::AppWindow> window_;
};

}  // namespace

TEST_F(ShellWindow, OpensTitledAtItsSizeAndKeepsItsMinimum) {
    open();
    EXPECT_STREQ(gtk_window_get_title(window_->window()), "Kestro Desktop");
    int w = 0, h = 0;
    // The size is settled with the window system some time after the window opens, so it is
    // polled. w and h live outside the lambda to let the failure message show the last size seen.
    ASSERT_TRUE(spinUntil([&] {
        gtk_window_get_size(window_->window(), &w, &h);
        return w == 1200 && h == 800;
    })) << w
        << "x" << h;

    // 400 x 300 is below the minimum in both directions, so the window should settle at 900 x 640.
    // The pause lets the resize go through before the size is read.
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
    // The view's address already changes when a load starts, so it proves nothing alone; the test
    // also waits for loading to end.
    ASSERT_TRUE(spinUntil([&] {
        return !webkit_web_view_is_loading(view()) &&
               std::string(webkit_web_view_get_uri(view())) == "kestro-app://app/documents/42?tab=1";
    }));
    Json routed;
    // The entry document's script may set its flag after loading has ended, so the question is
    // repeated. The pathname has to remain the route that was asked for, not the address of the
    // entry document.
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

    // Command names are matched with their case, so this spelling is unknown and leaves the flag
    // as it was.
    EXPECT_EQ(invoke("Set_Checkout_Active", {{"active", true}}),
              (Json{{"error", "unknown command: Set_Checkout_Active"}}));
    EXPECT_FALSE(state_.checkoutActive.load());
    EXPECT_EQ(
        invoke("set_checkout_active", {{"active", "yes"}}),
        (Json{{"error", "invalid arguments for command set_checkout_active: `active` must be a boolean"}}));
    // The dispatcher knows this name but this fixture registered no handler for it, so the answer
    // differs from the one for an unknown command. NativeShell registers the keychain commands.
    EXPECT_EQ(invoke("keychain_get", {{"key", "kestro.jwt"}}),
              (Json{{"error", "keychain_get: not available in this build of Kestro Desktop"}}));
    EXPECT_EQ(window_->bridge().refusedCalls(), 0u);
    // Accepted counts the calls the bridge let through, whatever the command then answered: two
    // that worked, the misspelt name, the wrong argument type and the keychain call without a
    // handler make five.
    EXPECT_EQ(window_->bridge().acceptedCalls(), 5u);
}

TEST_F(ShellWindow, EventsReachListenersInOrderAndWaitForTheFirstListener) {
    open();
    window_->emit("auth-callback", "kestro://auth?code=a&state=b");
    window_->emit("auth-callback", "kestro://x");
    window_->emit("keyboard-language-changed", "ru");  // nobody listens yet
    // The fixture page listens for auth-callback by itself and collects what it gets in
    // fixtureEvents. The language event has no listener at this point and must not be counted
    // among the two.
    ASSERT_TRUE(
        spinUntil([&] { return runInPage(view(), "return window.fixtureEvents.length;") == Json(2); }));
    EXPECT_EQ(runInPage(view(), "return window.fixtureEvents;"),
              (Json{"kestro://auth?code=a&state=b", "kestro://x"}));

    // The event sent earlier was held and is handed to the first listener that asks for it. The
    // callback uses stop, which is assigned when listen() returns, so the test also relies on the
    // held event being delivered after that and not from inside listen().
    Json held = runInPage(view(), R"(
        const got = await new Promise((resolve) => {
            const stop = window.__KESTRO_NATIVE__.listen("keyboard-language-changed", (e) => { stop(); resolve(e); });
        });
        return got;)");
    EXPECT_EQ(held, Json("ru"));
}

TEST_F(ShellWindow, BeforeQuitThePageSavesAndAnswersOnceEveryListenerSettled) {
    open();
    auto ask = [&](int timeoutMs) {
        // The flag is shared with the callback, so an answer that comes after the calling block
        // has moved on still writes to live memory.
        auto answered = std::make_shared<bool>(false);
        window_->askPageToSave(timeoutMs, [answered] { *answered = true; });
        return answered;
    };
    // The fixture's own listener saves at once.
    auto quick = ask(2000);
    EXPECT_TRUE(spinUntil([&] { return *quick; }, 2000));

    runInPage(view(), R"(window.saved = [];
        window.__KESTRO_NATIVE__.listen("before-quit",
            () => new Promise((resolve) => setTimeout(() => { window.saved.push("slow"); resolve(); }, 300)));
        window.__KESTRO_NATIVE__.listen("before-quit", () => { window.saved.push("throws"); throw new Error("x"); });
        window.__KESTRO_NATIVE__.listen("before-quit", () => Promise.reject(new Error("refused")));
        return true;)");
    // The three listeners added above cover a slow save, a throw and a rejected promise. The slow
    // one needs 300 ms, so at 100 ms there must be no answer yet, and the two failures must
    // neither bring the answer forward nor stop it. The throwing listener records its name at
    // once, which puts it ahead of "slow" in the list.
    auto slow = ask(3000);
    spinFor(100);
    EXPECT_FALSE(*slow) << "answered before the slow listener settled";
    ASSERT_TRUE(spinUntil([&] { return *slow; }, 3000)) << "a failing listener kept the page from answering";
    EXPECT_EQ(runInPage(view(), "return window.saved;"), (Json{"throws", "slow"}));

    // Keys still arriving when the shell asks: the listeners run after the last of them.
    runInPage(view(), R"(window.typedUntil = 0; window.savedAt = 0;
        window.__KESTRO_NATIVE__.listen("before-quit", async () => { window.savedAt = performance.now(); });
        let keys = 12;
        const typing = setInterval(() => {
            document.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
            window.typedUntil = performance.now();
            if (--keys === 0) clearInterval(typing);
        }, 40);
        return true;)");
    // Twelve keys 40 ms apart keep the page busy for about 480 ms after this question is asked.
    // Both times come from the page's performance.now(), so they can be compared directly. The
    // earlier listeners are still registered and run again here.
    auto whileTyping = ask(3000);
    ASSERT_TRUE(spinUntil([&] { return *whileTyping; }, 3000));
    const Json times = runInPage(view(), "return [window.typedUntil, window.savedAt];");
    EXPECT_GE(times[1].get<double>(), times[0].get<double>()) << "saved before the last key had arrived";

    // A listener that never settles: no answer; the shell's own deadline ends the wait.
    runInPage(view(), R"(window.__KESTRO_NATIVE__.listen("before-quit", () => new Promise(() => {}));
        return true;)");
    // The wait goes well past the 400 ms given, and the callback still has not run. A caller that
    // has to go on without an answer therefore needs a timer of its own.
    auto hung = ask(400);
    spinFor(1000);
    EXPECT_FALSE(*hung);
}

TEST_F(ShellWindow, ClosingTheWindowAsksFirst) {
    open();
    int asked = 0;
    // Returning true keeps the window open and false lets it close. The counter shows that the
    // question was really asked, so a window that stays open for some other reason does not pass.
    window_->onCloseRequest([&] {
        ++asked;
        return true;
    });
    gtk_window_close(window_->window());
    // gtk_window_close takes effect from the main loop, so the handler runs only once the loop
    // turns.
    ASSERT_TRUE(spinUntil([&] { return asked == 1; }, 2000));
    spinFor(200);
    EXPECT_NE(window_->window(), nullptr) << "the window closed without waiting";

    // The second handler takes the place of the first. Once the window has closed, window()
    // answers null, which is what the wait below looks for.
    window_->onCloseRequest([] { return false; });
    gtk_window_close(window_->window());
    EXPECT_TRUE(spinUntil([&] { return window_->window() == nullptr; }, 2000));
}

TEST_F(ShellWindow, AForeignTopLevelPageGetsNoBridge) {
    open();
    ForeignServer foreign;
    webkit_web_view_load_uri(view(), foreign.url("/page").c_str());
    // The hit shows that the foreign page was fetched, and the end of loading that the script
    // below will run in it and not in the app page it replaces.
    ASSERT_TRUE(spinUntil([&] { return foreign.hits("/page") == 1 && !webkit_web_view_is_loading(view()); }));
    Json seen = runInPage(view(), R"(return {
        bridge: typeof window.__KESTRO_NATIVE__,
        handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestro),
    };)");
    EXPECT_EQ(seen, (Json{{"bridge", "undefined"}, {"handler", "undefined"}}));
    spinFor(300);
    // The foreign page's own script sent a kestro:invoke event asking for set_checkout_active. No
    // accepted call and an unchanged flag show that nothing acted on it.
    EXPECT_EQ(window_->bridge().acceptedCalls(), 0u);
    EXPECT_FALSE(state_.checkoutActive.load());
    EXPECT_FALSE(window_->pageReady()) << "events would go to a foreign page";
}

TEST_F(ShellWindow, ACrossOriginFrameGetsNoBridgeEvenWithoutThePolicy) {
    open("");  // no content security policy, so the foreign frame does load
    ForeignServer foreign;
    // The message listener is added before the frame, so the frame's report cannot be missed. The
    // frame has another origin, so reading its parent's globals throws and it reports "blocked";
    // the report itself still arrives, because postMessage works across origins.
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

TEST_F(ShellWindow, WebsiteDataThatCannotBeKeptIsReportedAndThePageStillWorks) {
    // Written before open(), so the context finds an ordinary file where it wants to make its data
    // folder. The stream is a temporary and is closed at the end of the statement.
    std::ofstream(dir_ + "/data") << "a file where the data folder should be";
    open();
    const auto& problem = context_->storageProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->directory, dir_ + "/data");
    EXPECT_EQ(problem->cause, "Not a directory");
    // Both the write and the read happen in the same page, which shows that localStorage works
    // without a folder to keep it in.
    EXPECT_EQ(runInPage(view(), "localStorage.setItem('k', 'v'); return localStorage.getItem('k');"),
              Json("v"))
        << "storage works for the session";

    // The window says nothing about the storage problem by itself; a notice appears when its owner
    // calls showNotice.
    EXPECT_EQ(window_->noticeText(), "");
    window_->showNotice("cannot save");
    EXPECT_EQ(window_->noticeText(), "cannot save");
}

TEST_F(ShellWindow, WebsiteDataIsKeptInAPrivateFolder) {
    open();
    EXPECT_FALSE(context_->storageProblem().has_value());
    struct stat info {};
    ASSERT_EQ(stat((dir_ + "/data").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and leaves the permissions. 0700 gives the owner full
    // access and everyone else none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ShellWindow, ThePolicyKeepsForeignFramesOut) {
    open();
    ForeignServer foreign;
    runInPage(view(), "const frame = document.createElement('iframe'); frame.src = " +
                          Json(foreign.url("/frame")).dump() +
                          "; document.body.appendChild(frame); return true;");
    // The script returns as soon as the frame is added, so the pause gives a request time to reach
    // the server. Zero hits then means that the frame was stopped before any request was sent, not
    // merely left blank.
    spinFor(800);
    EXPECT_EQ(foreign.hits("/frame"), 0);
}

namespace {

// A file that does not exist reads as empty text. The browser tests rely on this: until the fake
// browser has been started once, there is no log at all.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Returns what the command wrote to standard output, joined from pieces of up to 255 characters. A
// command that could not be started gives empty text, as does one that printed nothing.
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
    // The script appends its first argument as one line, so the log holds one line per opening, in
    // order. Comparing the whole file therefore also checks how often the browser was started.
    std::ofstream(fakeBrowserDir + "/fake-browser")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << fakeBrowserDir << "/browser-urls.txt\n";
    // The execute permission is needed because the desktop entry starts this script directly.
    std::filesystem::permissions(fakeBrowserDir + "/fake-browser", std::filesystem::perms::owner_all);
    std::ofstream(data + "/applications/kestro-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=" << fakeBrowserDir
        << "/fake-browser %u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    // Being able to open http and https is not enough to be chosen; this makes the entry the
    // default for both schemes.
    std::ofstream(config + "/mimeapps.list") << "[Default Applications]\n"
                                                "x-scheme-handler/http=kestro-test-browser.desktop\n"
                                                "x-scheme-handler/https=kestro-test-browser.desktop\n";
    // GLib takes its user folders from these variables, so they are set before anything looks them
    // up. They hold for the whole process and are inherited by the programs it starts.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Builds the index from MIME types to desktop entries for the folder, which is how the new
    // entry is found by the schemes it handles.
    if (std::system(("update-desktop-database " + data + "/applications").c_str()) != 0) {
        std::fprintf(stderr, "update-desktop-database failed\n");
    }
}

// The shell with its native commands and navigation handlers, and a fake system
// browser that records the URLs it is given.
class NativeShell : public ShellWindow {
  protected:
    // The native commands are registered before the window opens, so the page can call them from
    // its first script on. The navigation handlers come after open(), because they are installed
    // on a window that has to exist.
    void SetUp() override {
        browserLog_ = fakeBrowserDir + "/browser-urls.txt";
        // The log's folder is shared by every test in the process, so lines from the previous test
        // are removed first.
        std::filesystem::remove(browserLog_);
        namespace kc = kd::commands;
        kc::registerExternalCommands(dispatcher_, kw::openWithDefaultHandler);
        kc::registerKeychainCommands(dispatcher_, kestro::native::makeSecretServiceStore());
        kc::registerOverlayCommands(dispatcher_, kc::systemOverlayLauncher());
        // keyboard_ is looked up at each call, not now. It is null until a test opens a watch, and
        // until then the command has no language to give.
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
        // The handlers were installed on the window and the watch may send events to it, so both
        // go before the base class destroys the window.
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
    // The whole log is compared, so a second opening of the same link would fail here.
    EXPECT_EQ(readText(browserLog_), "https://blog.kestro.ai/post?id=7\n");
    spinFor(200);
    EXPECT_STREQ(webkit_web_view_get_uri(view()), "kestro-app://app/");
    EXPECT_EQ(runInPage(view(), "return window.fixtureReady === true;"), Json(true));
}

TEST_F(NativeShell, AWebAppReturnAddressBecomesAnInAppRoute) {
    state_.checkoutActive.store(true);
    // The address loses its scheme and host and keeps the rest, so the page is told to go to
    // /dashboard/docs?tab=recent#top. It travels as an event, and the document itself stays loaded
    // at its old address.
    runInPage(view(),
              R"(location.href = "https://app.kestro.ai/dashboard/docs?tab=recent#top"; return true;)");
    ASSERT_TRUE(spinUntil([&] { return runInPage(view(), "return window.navigations.length;") == Json(1); }));
    EXPECT_EQ(runInPage(view(), "return window.navigations;"),
              Json::array({"/dashboard/docs?tab=recent#top"}));
    EXPECT_STREQ(webkit_web_view_get_uri(view()), "kestro-app://app/");
    // The flag was set at the start of the test, so coming back to the web app's address is what
    // ended the checkout.
    EXPECT_FALSE(state_.checkoutActive.load());
    EXPECT_EQ(readText(browserLog_), "");
}

TEST_F(NativeShell, ScriptedWindowOpensSendNothingToTheBrowserAndAClickSendsOne) {
    // Scripts run by the test count as the user's own; a timer well after that is the
    // page acting alone.
    runInPage(view(), R"(window.handles = null;
        setTimeout(() => {
            let handles = 0;
            for (let i = 0; i < 10; i++) if (window.open("https://example.org/scripted-" + i)) handles++;
            window.handles = handles;
        }, 1500);
        return true;)");
    // handles is null until the timer has run, so 0 means that all ten calls were made and each
    // got null back.
    ASSERT_TRUE(spinUntil([&] { return runInPage(view(), "return window.handles;") == Json(0); }));
    spinFor(800);
    EXPECT_EQ(readText(browserLog_), "") << "a script opened the system browser without a click";

    runInPage(view(), R"(const b = document.createElement("button");
        b.textContent = "open";
        b.style = "position:fixed;inset:0;width:100%;height:100%";
        b.onclick = () => window.open("https://example.org/clicked");
        document.body.appendChild(b);
        return true;)");
    // The button covers the whole page, so the exact point does not matter. A real click through
    // the X server is what gives the page a user gesture; calling click() from a script would not.
    clickInWindow(300, 300);
    ASSERT_TRUE(spinUntil([&] { return !readText(browserLog_).empty(); }));
    spinFor(300);
    EXPECT_EQ(readText(browserLog_), "https://example.org/clicked\n");
    EXPECT_TRUE(navigation_->popupLabels().empty());
}

TEST_F(NativeShell, CheckoutPopupsGetNeitherTheOpenerNorTheBridge) {
    EXPECT_EQ(runInPage(view(), "return window.open('about:blank') === null;"), Json(true));
    EXPECT_TRUE(navigation_->popupLabels().empty());

    state_.checkoutActive.store(true);
    // The page that asked gets no handle: nothing ties the two windows together.
    EXPECT_EQ(runInPage(view(), "return window.open('https://js.stripe.com/v3/3ds') === null;"), Json(true));
    EXPECT_EQ(runInPage(view(), "return window.open('about:blank') === null;"), Json(true));
    // Two windows were asked for during the checkout and one label exists. Together with the
    // refusal before the checkout, this shows that the flag alone does not let every address
    // through.
    ASSERT_EQ(navigation_->popupLabels(), (std::vector<std::string>{"checkout-popup-0"}));
    WebKitWebView* popup = navigation_->popupView("checkout-popup-0");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !webkit_web_view_is_loading(popup); }));

    // The popup's page tries to send the app's window somewhere else.
    EXPECT_EQ(runInPage(popup, R"(const had = window.opener !== null;
        try { window.opener.location = "https://evil.example/"; } catch (e) {}
        return had;)"),
              Json(false));
    spinFor(500);
    EXPECT_STREQ(webkit_web_view_get_uri(view()), "kestro-app://app/");
    EXPECT_EQ(runInPage(view(), "return window.fixtureReady === true;"), Json(true));

    // Even the app's own page, loaded into a popup, has no bridge there.
    const unsigned accepted = window_->bridge().acceptedCalls();
    webkit_web_view_load_uri(popup, "kestro-app://app/");
    Json seen;
    // The fixture's ready flag shows that its script ran in the popup. Without that, a missing
    // bridge could simply mean that nothing had loaded yet.
    ASSERT_TRUE(spinUntil([&] {
        if (webkit_web_view_is_loading(popup)) return false;
        seen = runInPage(popup, R"(return {
            ready: window.fixtureReady === true,
            bridge: typeof window.__KESTRO_NATIVE__,
            handler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestro),
        };)");
        return seen["ready"] == Json(true);
    })) << seen;
    EXPECT_EQ(seen["bridge"], "undefined");
    EXPECT_EQ(seen["handler"], "undefined");
    runInPage(popup, R"(document.dispatchEvent(new CustomEvent("kestro:invoke", { detail: JSON.stringify({
        id: 1, command: "keychain_get", args: JSON.stringify({ key: "kestro.jwt" }) }) })); return true;)");
    spinFor(300);
    EXPECT_EQ(window_->bridge().acceptedCalls(), accepted);
}

TEST_F(NativeShell, OneKeyBringsTheAppBackFromAForeignPageAndEndsTheCheckout) {
    // pushState changes the address without loading anything, which gives the window an in-app
    // route to come back to.
    runInPage(view(), "history.pushState({}, '', '/documents/42'); return true;");
    ASSERT_TRUE(spinUntil(
        [&] { return std::string(webkit_web_view_get_uri(view())) == "kestro-app://app/documents/42"; }));
    EXPECT_FALSE(window_->offersReturn());

    // A page that is not the app takes the window during a checkout.
    state_.checkoutActive.store(true);
    // The page carries the app's own title, so the window has to tell the two apart by something
    // other than the title.
    webkit_web_view_load_uri(view(), "data:text/html,<title>Kestro Desktop</title><p>not the app</p>");
    ASSERT_TRUE(spinUntil([&] { return !window_->showsApp() && !webkit_web_view_is_loading(view()); }));
    EXPECT_TRUE(window_->offersReturn());

    pressKeys("alt+Home");
    // The return leads to the route the user had left, not to the app's start page. The document
    // is loaded anew, so the fixture has to become ready again before the page is asked anything.
    ASSERT_TRUE(spinUntil([&] {
        return std::string(webkit_web_view_get_uri(view())) == "kestro-app://app/documents/42" &&
               !webkit_web_view_is_loading(view());
    }));
    ASSERT_TRUE(waitForFixture());
    EXPECT_EQ(runInPage(view(), "return location.pathname;"), Json("/documents/42"));
    EXPECT_FALSE(window_->offersReturn());
    EXPECT_FALSE(state_.checkoutActive.load());
    // The value itself may be null, since no keyboard watch is open in this test. What counts is
    // that a call from the reloaded page is answered without an error.
    EXPECT_EQ(invoke("keyboard_language", Json::object()).contains("value"), true) << "the bridge is back";

    // On the app the key does nothing.
    pressKeys("alt+Home");
    spinFor(300);
    EXPECT_EQ(runInPage(view(), "return location.pathname;"), Json("/documents/42"));
}

TEST_F(NativeShell, OpenExternalRefusesOtherSchemes) {
    EXPECT_EQ(invoke("open_external", {{"url", "ftp://x"}}),
              (Json{{"error", "unsupported external url scheme"}}));
    EXPECT_EQ(invoke("open_external", {{"url", "https://kestro.ai/help"}}), (Json{{"value", nullptr}}));
    ASSERT_TRUE(spinUntil([&] { return !readText(browserLog_).empty(); }));
    // The log holds the https address alone, so the refused ftp address was not handed to the
    // browser either.
    EXPECT_EQ(readText(browserLog_), "https://kestro.ai/help\n");
}

TEST_F(NativeShell, KeychainItemsAreSharedThroughTheSecretService) {
    EXPECT_EQ(invoke("keychain_set", {{"key", "kestro.jwt"}, {"value", "token-from-the-shell"}}),
              (Json{{"value", nullptr}}));
    // secret-tool is a separate program that asks the desktop's secret service, so finding the
    // item there shows that it was stored under the shared service and account names and not just
    // kept in this process.
    EXPECT_EQ(commandOutput("secret-tool lookup service ai.kestro.shared account kestro.jwt"),
              "token-from-the-shell");
    EXPECT_EQ(invoke("keychain_get", {{"key", "kestro.jwt"}}), (Json{{"value", "token-from-the-shell"}}));
    EXPECT_EQ(invoke("keychain_delete", {{"key", "kestro.jwt"}}), (Json{{"value", nullptr}}));
    // Reading an item that was deleted answers null and is not an error.
    EXPECT_EQ(invoke("keychain_get", {{"key", "kestro.jwt"}}), (Json{{"value", nullptr}}));
}

TEST_F(NativeShell, SwitchingTheKeyboardGroupEmitsItsLanguage) {
    // The order of the layouts sets the group numbers: us becomes group 0 and ru group 1, the
    // numbers passed to XkbLockGroup below.
    ASSERT_EQ(std::system("setxkbmap -layout us,ru"), 0);
    keyboard_ = kestro::native::openKeyboardLanguageWatch();
    ASSERT_TRUE(keyboard_);
    // Sends changes the same way the page receives other events, through every registered window.
    // A layout without a known language goes out as JSON null.
    keyboard_->onChange([this](std::optional<std::string> tag) {
        windows_.emitToAll("keyboard-language-changed", tag ? nlohmann::json(*tag) : nlohmann::json());
    });
    EXPECT_EQ(invoke("keyboard_language", Json::object()), (Json{{"value", "en"}}));

    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    // Locks the second group, ru. The request would otherwise sit in Xlib's buffer, so the flush
    // sends it at once.
    XkbLockGroup(display, XkbUseCoreKbd, 1);
    XFlush(display);
    // One switch may be reported more than once, so the test waits for at least one event and then
    // looks at the last.
    ASSERT_TRUE(
        spinUntil([&] { return runInPage(view(), "return window.languages.length;").get<int>() >= 1; }));
    EXPECT_EQ(runInPage(view(), "return window.languages.at(-1);"), Json("ru"));
    EXPECT_EQ(invoke("keyboard_language", Json::object()), (Json{{"value", "ru"}}));

    XkbLockGroup(display, XkbUseCoreKbd, 0);
    XFlush(display);
    ASSERT_TRUE(
        spinUntil([&] { return runInPage(view(), "return window.languages.at(-1);") == Json("en"); }));
    // The layout belongs to the X server and not to this process, so it is put back for the tests
    // that follow.
    std::system("setxkbmap -layout us");
}

TEST_F(NativeShell, EnsureRunningStartsAStubOverlayOnce) {
    const std::string stubDir = dir_ + "/overlay";
    std::filesystem::create_directories(stubDir);
    const std::string stub = stubDir + "/KestroOverlay";
    const std::string log = dir_ + "/overlay-starts.txt";
    // Each start of the stub appends its process id as one line. It sleeps in the background and
    // waits, because a shell in wait reacts to TERM at once; the trap then ends the sleep too, and
    // nothing is left running.
    std::ofstream(stub) << "#!/bin/sh\necho $$ >> " << log
                        << "\ntrap 'kill $!; exit 0' TERM\nsleep 30 & wait\n";
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    // The launcher was already made in SetUp, so the stub can be used because the variable is read
    // when a command runs and not when the launcher is created.
    setenv("KESTRO_OVERLAY_APP", stub.c_str(), 1);

    EXPECT_EQ(invoke("overlay_is_running", Json::object()), (Json{{"value", false}}));
    EXPECT_EQ(invoke("overlay_ensure_running", Json::object()), (Json{{"value", true}}));
    ASSERT_TRUE(spinUntil([&] { return !readText(log).empty(); }));
    // The stub may need a moment before it is seen as running, so the question is repeated before
    // the second start is tried.
    ASSERT_TRUE(spinUntil([&] {
        return invoke("overlay_is_running", Json::object()) == Json{{"value", true}};
    }));
    EXPECT_EQ(invoke("overlay_ensure_running", Json::object()), (Json{{"value", true}}));
    spinFor(300);
    const std::string starts = readText(log);
    // One line means that the second request found the stub running and started no other. The
    // pause before it gives an unwanted second start time to write its line.
    EXPECT_EQ(std::count(starts.begin(), starts.end(), '\n'), 1) << starts;
    unsetenv("KESTRO_OVERLAY_APP");
    // The log is a single process id by now, so its text can go straight into the kill command.
    std::system(("kill " + starts).c_str());
}

namespace {

// A provider whose form is one #336699 page (WebKit paints a page only once it has
// content, so the colour comes from a real page in the bridge page's frame).
class ProviderServer {
  public:
    ProviderServer() {
        server_ = soup_server_new(nullptr, nullptr);
        // The leading + turns the lambda into the plain function pointer the C interface takes. It
        // can capture nothing, so the page is a static inside it, built at the first request.
        soup_server_add_handler(
            server_, nullptr,
            +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
                static const std::string page =
                    "<!doctype html><html><body style=\"margin:0;background:#336699;color:#fff;font:14px "
                    "sans-serif\">"
                    "<p style=\"margin:0;padding:4px\">Test checkout</p></body></html>";
                soup_server_message_set_status(message, 200, nullptr);
                soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(),
                                                 page.size());
            },
            nullptr, nullptr);
        GError* error = nullptr;
        EXPECT_TRUE(soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error));
        GSList* uris = soup_server_get_uris(server_);
        port_ = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~ProviderServer() { g_object_unref(server_); }
    std::uint16_t port() const { return port_; }

  private:
    SoupServer* server_ = nullptr;
    std::uint16_t port_ = 0;
};

// The inline checkout's native view over the fixture page, driven through the real
// commands; a loopback origin plays the provider.
class InlineCheckoutView : public ShellWindow {
  protected:
    // Opens the window first, since the views are placed in a window found through windows_. The
    // controller is built next, and the commands that lead to it come last, because their handlers
    // refer to it.
    void SetUp() override {
        open();
        windows_.add(window_.get());
        kd::checkout::CheckoutProviderHosts hosts = kd::checkout::defaultCheckoutProviderHosts();
        // The provider's port is known only at run time, so its loopback address is added to the
        // default hosts here. Without it the opening would be refused like any other address that
        // is not a provider's.
        hosts.localOrigin = kd::checkout::LoopbackOrigin{"127.0.0.1", provider_.port()};
        controller_ = std::make_unique<kd::checkout::InlineCheckoutController>(
            state_, views_, hosts, kd::checkout::processBridgeStarter(sink_));
        kd::commands::registerCheckoutCommands(dispatcher_, state_, [this] { controller_->close(); });
        kd::commands::registerInlineCheckoutCommands(dispatcher_, *controller_);
    }
    void TearDown() override {
        // The bridge starter shares the sink, so it is detached before anything else is taken
        // down. The controller then closes its view while the window still exists, and the base
        // class destroys the window last.
        sink_->detach();
        controller_->close();
        controller_.reset();
        ShellWindow::TearDown();
    }

    static Json bounds(int x, int y, int width, int height, bool visible) {
        return Json{{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"visible", visible}};
    }
    Json openAt(const Json& rect) {
        return invoke("open_checkout_inline",
                      Json{{"url", "http://127.0.0.1:" + std::to_string(provider_.port()) +
                                       "/session/cks_aaaaaaaaaaaaaaaaaaaaa"},
                           {"bounds", rect},
                           {"background", "#336699"}});
    }

    // The colour the window shows at a point of the page, as the X server has it.
    std::array<int, 3> pixelAt(int x, int y) const {
        // x and y count from the page area, while the picture is taken from the whole window. The
        // translation adds whatever lies above or beside the page, such as a title bar drawn by
        // GTK.
        GtkWidget* page = GTK_WIDGET(window_->pageOverlay());
        int wx = 0, wy = 0;
        gtk_widget_translate_coordinates(page, GTK_WIDGET(window_->window()), x, y, &wx, &wy);
        GdkPixbuf* shot =
            gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(window_->window())), wx, wy, 1, 1);
        // No colour has negative parts, so a failed capture can never be taken for the provider's
        // blue.
        if (!shot) return {-1, -1, -1};
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        std::array<int, 3> rgb{p[0], p[1], p[2]};
        g_object_unref(shot);
        return rgb;
    }
    // #336699 is 51, 102, 153. A difference of 3 per channel is allowed for rounding while
    // painting, so red may lie between 48 and 54.
    bool showsBlueAt(int x, int y) const {
        auto [r, g, b] = pixelAt(x, y);
        return std::abs(r - 0x33) <= 3 && std::abs(g - 0x66) <= 3 && std::abs(b - 0x99) <= 3;
    }
    // Painting follows a command with some delay. Passing false waits for the colour to go away.
    bool eventuallyBlue(int x, int y, bool blue) {
        return spinUntil([&] { return showsBlueAt(x, y) == blue; }, 10000);
    }

    // Both a missing view and a view that has no address yet give an empty string, so tests wait
    // for text before they take the address apart.
    std::string viewUri(const std::string& label) const {
        WebKitWebView* view = views_.view(label);
        const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
        return uri ? uri : "";
    }
    static int bridgeStatus(const std::string& pageUrl) {
        const auto portStart = pageUrl.find(':', 7) + 1;
        const auto pathStart = pageUrl.find('/', portStart);
        const auto port =
            static_cast<std::uint16_t>(std::stoi(pageUrl.substr(portStart, pathStart - portStart)));
        const std::string request =
            "GET " + pageUrl.substr(pathStart) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        return kd::testing::roundTrip(port, request).status;
    }

    // The views and the sink below refer to windows_, so it is declared before them and outlives
    // them. The provider comes first, so it is still there while the rest is destroyed.
    ProviderServer provider_;
    kw::WindowRegistry windows_;
    kw::GtkInlineCheckoutViews views_{windows_};
    std::shared_ptr<kw::MainWindowCheckoutSink> sink_ =
        std::make_shared<kw::MainWindowCheckoutSink>(windows_);
    std::unique_ptr<kd::checkout::InlineCheckoutController> controller_;
};

}  // namespace

TEST_F(InlineCheckoutView, ShowsAtItsRectangleFollowsMovesHidesAndIsReplacedAndClosed) {
    ASSERT_EQ(openAt(bounds(40, 60, 320, 220, true)), (Json{{"value", nullptr}}));
    // The counter has already moved on past the view just opened, so a counter of 1 means the
    // label checkout-inline-0.
    const std::string first = "checkout-inline-" + std::to_string(state_.childCounter.load() - 1);
    ASSERT_TRUE(views_.view(first));
    // The rectangle covers x from 40 to 360 and y from 60 to 280. The first point lies inside it,
    // and the next two lie 10 points outside its top left corner and its right edge.
    EXPECT_TRUE(eventuallyBlue(200, 200, true)) << "inside the rectangle";
    EXPECT_FALSE(showsBlueAt(30, 50)) << "above and left of it";
    EXPECT_FALSE(showsBlueAt(370, 170)) << "right of it";
    EXPECT_TRUE(state_.checkoutActive.load());

    // Moved with the dialog.
    EXPECT_EQ(invoke("update_checkout_inline_bounds", Json{{"bounds", bounds(420, 200, 300, 200, true)}}),
              (Json{{"value", nullptr}}));
    EXPECT_TRUE(eventuallyBlue(570, 330, true)) << "at the new place";
    EXPECT_TRUE(eventuallyBlue(100, 100, false)) << "gone from the old one";

    // Hidden by the page, and never shown below 10 x 10 points.
    invoke("update_checkout_inline_bounds", Json{{"bounds", bounds(420, 200, 300, 200, false)}});
    EXPECT_TRUE(eventuallyBlue(570, 330, false));
    // The width of 9 is one point short, although the page asks for the view to be visible. The
    // point checked, x = 424, lies inside 420 to 429, so a view shown at that size would be seen.
    invoke("update_checkout_inline_bounds", Json{{"bounds", bounds(420, 200, 9, 200, true)}});
    spinFor(300);
    EXPECT_FALSE(showsBlueAt(424, 330));

    // Replaced: a new view and token; the old page's token no longer opens anything.
    ASSERT_TRUE(spinUntil([&] { return !viewUri(first).empty(); }));
    const std::string firstPage = viewUri(first);
    // Shows that the token works before the view is replaced, so the 403 further down is the
    // result of the replacement.
    EXPECT_EQ(bridgeStatus(firstPage), 200);
    ASSERT_EQ(openAt(bounds(60, 80, 200, 150, true)), (Json{{"value", nullptr}}));
    const std::string second = "checkout-inline-" + std::to_string(state_.childCounter.load() - 1);
    EXPECT_NE(second, first);
    EXPECT_EQ(views_.view(first), nullptr);
    ASSERT_TRUE(views_.view(second));
    EXPECT_TRUE(eventuallyBlue(160, 180, true));
    EXPECT_EQ(bridgeStatus(firstPage), 403);

    // Closed by the page: no view, and the last token is dead too.
    ASSERT_TRUE(spinUntil([&] { return !viewUri(second).empty(); }));
    // The address has to be read before the close, since the view it comes from is gone
    // afterwards.
    const std::string secondPage = viewUri(second);
    EXPECT_EQ(invoke("close_checkout_inline", Json::object()), (Json{{"value", nullptr}}));
    EXPECT_EQ(views_.view(second), nullptr);
    EXPECT_TRUE(eventuallyBlue(160, 180, false));
    EXPECT_EQ(bridgeStatus(secondPage), 403);
    EXPECT_FALSE(state_.checkoutActive.load());
}

TEST_F(InlineCheckoutView, RefusesWhatIsNoProviderCheckoutAndMovesNothingBeforeAnOpening) {
    // Moving a view that was never opened is answered like a success, so a late resize message
    // from the page causes no error.
    EXPECT_EQ(invoke("update_checkout_inline_bounds", Json{{"bounds", bounds(1, 2, 300, 300, true)}}),
              (Json{{"value", nullptr}}));
    const Json refused =
        invoke("open_checkout_inline", Json{{"url", "https://evil.example/session/cks_aaaaaaaaaaaaaaaaaaaaa"},
                                            {"bounds", bounds(40, 60, 320, 220, true)},
                                            {"background", nullptr}});
    EXPECT_EQ(refused.value("error", Json()), Json("URL must be a Dodo Payments checkout domain")) << refused;
    // The address is refused before the checkout counts as active, so the refusal leaves nothing
    // to undo.
    EXPECT_FALSE(state_.checkoutActive.load());
}

TEST_F(InlineCheckoutView, RelaysTheBridgesEventsToThePage) {
    runInPage(view(), R"(window.checkoutEvents = [];
        window.__KESTRO_NATIVE__.listen("desktop-checkout-event", (e) => window.checkoutEvents.push(e));
        return true;)");
    // The view is hidden on purpose: its page still has to load and get an address, because the
    // events do not depend on it being shown.
    ASSERT_EQ(openAt(bounds(40, 60, 320, 220, false)), (Json{{"value", nullptr}}));
    const std::string label = "checkout-inline-" + std::to_string(state_.childCounter.load() - 1);
    ASSERT_TRUE(spinUntil([&] { return !viewUri(label).empty(); }));
    std::string page = viewUri(label);
    // "token=" has six characters, and the token is taken from there to the end of the address.
    const std::string token = page.substr(page.find("token=") + 6);
    const std::string body = R"({"event_type":"checkout.form_ready","data":{"x":1}})";
    const auto portStart = page.find(':', 7) + 1;
    const auto port =
        static_cast<std::uint16_t>(std::stoi(page.substr(portStart, page.find('/', portStart) - portStart)));
    // Plays the part of the checkout page and sends an event to the bridge. Content-Length has to
    // match the body, since it tells the receiver where the body ends.
    const auto answer = kd::testing::roundTrip(port, "POST /event?token=" + token +
                                                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                                         std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(answer.status, 204);
    Json seen;
    // The bridge's answer does not mean that the page has the event yet; it still has to pass
    // through the main loop, so the list is polled.
    EXPECT_TRUE(spinUntil([&] {
        seen = runInPage(view(), "return window.checkoutEvents;");
        return seen.is_array() && !seen.empty();
    }));
    // The page gets the same object that was posted, once, with its nested data intact.
    EXPECT_EQ(seen, (Json::array({Json{{"event_type", "checkout.form_ready"}, {"data", Json{{"x", 1}}}}})));
}

int main(int argc, char** argv) {
    // Has to come before the tests, because GTK is initialised in SetUpTestSuite and the variables
    // must be set by then.
    installFakeBrowser();
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so that the shared browser folder can be removed before the program ends.
    int rc = RUN_ALL_TESTS();
    std::filesystem::remove_all(fakeBrowserDir);
    return rc;
}
