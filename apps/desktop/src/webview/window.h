#pragma once
// A top-level window holding one webview of the app, its command bridge and its
// event queue, and the registry that emits shell events to windows by label.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../config.h"
#include "../navigation.h"
#include "bridge.h"
#include "kestro/native/glib_ptr.h"
#include "web_context.h"

namespace kestro::desktop::webview {

struct WindowOptions {
    std::string label = "main";
    std::string title;
    int width = 1200;
    int height = 800;
    int minWidth = 900;
    int minHeight = 640;
    std::string startUrl;  // defaults to the app's entry
    // Test builds: forward the page's "kestro:testlog" events to standard output.
    bool testLog = false;
    // Print "kestro-first-paint <microseconds since the epoch>" once the app's first
    // page has painted (used by the start-up benchmark).
    bool reportFirstPaint = false;
    // Painted before the page's first frame ("#rrggbb"); empty: WebKit's white.
    std::string background;
};

class AppWindow {
  public:
    AppWindow(WebContext& context, const AppConfig& config, CallHandler onCall, WindowOptions options);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    const std::string& label() const { return options_.label; }
    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }
    // The page's area: child views laid over the page (the inline checkout) go here,
    // placed in the page's own coordinates.
    GtkOverlay* pageOverlay() const { return pageOverlay_; }
    const Bridge& bridge() const { return *bridge_; }
    bool pageReady() const { return pageReady_; }

    // Sends an event to the page; held until the app's page has loaded. Best effort.
    void emit(std::string_view event, const nlohmann::json& payload);

    // Shows a warning bar above the page until the writer closes it.
    void showNotice(const std::string& text);
    // The text of the warning bar while it shows, else empty.
    std::string noticeText() const;

    // Asks the app's page to save what is unsaved before the program ends; `answered`
    // is called on the window thread once the page has, at once when no app page is
    // shown, and never when the page does not answer within `timeoutMs` or the window
    // is gone first.
    void askPageToSave(int timeoutMs, std::function<void()> answered);

    // Closing the window by its close button (or the window manager) asks `request`
    // first; when it answers true the window stays open.
    void onCloseRequest(std::function<bool()> request) { closeRequest_ = std::move(request); }

    void present();
    // Called once when the window is gone.
    void onClosed(std::function<void()> callback) { closed_ = std::move(callback); }

    // Whatever page the view shows, brings back the app at the last route it showed
    // (the bar above a foreign page, and Alt+Home). Does nothing while the app shows.
    void returnToApp();
    // Called each time returnToApp() brings the app back.
    void onReturnToApp(std::function<void()> callback) { returned_ = std::move(callback); }
    // True while the view shows a page of the app's own origin.
    bool showsApp() const;
    // True while the bar that offers the way back is shown.
    bool offersReturn() const;

  private:
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void onUriChanged(WebKitWebView*, GParamSpec*, gpointer self);
    static void onDestroy(GtkWidget*, gpointer self);
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
    bool stepHistory(HistoryStep step);
    void buildReturnBar();
    void send(const std::string& event, const std::string& payloadJson);
    void flush();
    void installTestLog();
    void reportFirstPaint();

    WindowOptions options_;
    std::string originPrefix_;
    native::GObjectPtr<WebKitUserContentManager> manager_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkOverlay* pageOverlay_ = nullptr;
    GtkWidget* returnBar_ = nullptr;
    std::string lastAppUri_;
    std::function<void()> returned_;
    GtkWidget* notice_ = nullptr;
    GtkWidget* noticeLabel_ = nullptr;
    std::unique_ptr<Bridge> bridge_;
    bool pageReady_ = false;
    bool firstPaintReported_ = false;
    std::deque<std::pair<std::string, std::string>> held_;
    std::function<void()> closed_;
    std::function<bool()> closeRequest_;
    // Pending answers check it, so an answer after the window is gone goes nowhere.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class WindowRegistry {
  public:
    void add(AppWindow* window) { windows_.push_back(window); }
    void remove(AppWindow* window) { std::erase(windows_, window); }
    AppWindow* find(std::string_view label) const;

    // Emits to every window, or to the window with `label` only.
    void emitToAll(std::string_view event, const nlohmann::json& payload) const;
    void emitTo(std::string_view label, std::string_view event, const nlohmann::json& payload) const;

  private:
    std::vector<AppWindow*> windows_;
};

}  // namespace kestro::desktop::webview
