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

#include "../commands/dispatcher.hpp"
#include "../config.hpp"
#include "bridge.hpp"
#include "gobject_ptr.hpp"
#include "web_context.hpp"

namespace kestro::desktop::webview {

struct WindowOptions {
    std::string label = "main";
    std::string title;
    int width = 1200;
    int height = 800;
    int min_width = 900;
    int min_height = 640;
    std::string start_url;  // defaults to the app's entry
    // Test builds: forward the page's "kestro:testlog" events to standard output.
    bool test_log = false;
    // Print "kestro-first-paint <microseconds since the epoch>" once the app's first
    // page has painted (used by the start-up benchmark).
    bool report_first_paint = false;
};

class AppWindow {
  public:
    AppWindow(WebContext& context, const AppConfig& config, const commands::Dispatcher& dispatcher,
              WindowOptions options);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    const std::string& label() const { return options_.label; }
    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }
    const Bridge& bridge() const { return *bridge_; }
    bool page_ready() const { return page_ready_; }

    // Sends an event to the page; held until the app's page has loaded. Best effort.
    void emit(std::string_view event, const nlohmann::json& payload);

    void present();
    // Called once when the window is gone.
    void on_closed(std::function<void()> callback) { closed_ = std::move(callback); }

  private:
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    void send(const std::string& event, const std::string& payload_json);
    void flush();
    void install_test_log();
    void report_first_paint();

    WindowOptions options_;
    std::string origin_prefix_;
    GObjectPtr<WebKitUserContentManager> manager_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<Bridge> bridge_;
    bool page_ready_ = false;
    bool first_paint_reported_ = false;
    std::deque<std::pair<std::string, std::string>> held_;
    std::function<void()> closed_;
};

class WindowRegistry {
  public:
    void add(AppWindow* window) { windows_.push_back(window); }
    void remove(AppWindow* window) { std::erase(windows_, window); }
    AppWindow* find(std::string_view label) const;

    // Emits to every window, or to the window with `label` only.
    void emit_to_all(std::string_view event, const nlohmann::json& payload) const;
    void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) const;

  private:
    std::vector<AppWindow*> windows_;
};

}  // namespace kestro::desktop::webview
