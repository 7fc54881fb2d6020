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
    const Bridge& bridge() const { return *bridge_; }
    bool pageReady() const { return pageReady_; }

    // Sends an event to the page; held until the app's page has loaded. Best effort.
    void emit(std::string_view event, const nlohmann::json& payload);

    void present();
    // Called once when the window is gone.
    void onClosed(std::function<void()> callback) { closed_ = std::move(callback); }

  private:
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void onDestroy(GtkWidget*, gpointer self);
    void send(const std::string& event, const std::string& payloadJson);
    void flush();
    void installTestLog();
    void reportFirstPaint();

    WindowOptions options_;
    std::string originPrefix_;
    native::GObjectPtr<WebKitUserContentManager> manager_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<Bridge> bridge_;
    bool pageReady_ = false;
    bool firstPaintReported_ = false;
    std::deque<std::pair<std::string, std::string>> held_;
    std::function<void()> closed_;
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
