#include "window.h"

#include <cstdio>

#include "../bridge_protocol.h"
#include "../rendering.h"

namespace kestro::desktop::webview {

namespace {

constexpr size_t kMaxHeldEvents = 256;

const char* kTestLogScript = R"JS(window.addEventListener("kestro:testlog", (event) => {
  window.webkit.messageHandlers.testlog.postMessage(String(event.detail));
});)JS";

}  // namespace

AppWindow::AppWindow(WebContext& context, const AppConfig& config, CallHandler onCall, WindowOptions options)
    : options_(std::move(options)), originPrefix_(config.appOriginPrefix()) {
    if (options_.title.empty()) options_.title = config.productName;
    if (options_.startUrl.empty()) options_.startUrl = config.appEntryUrl();

    // One content manager per view: the bridge tells views apart by their manager.
    manager_.reset(webkit_user_content_manager_new());
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                         "user-content-manager", manager_.get(), nullptr));
    // No GPU: paint directly rather than composite each frame in software GL (rendering.h).
    if (!gpuRenderNodePresent()) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    bridge_ = std::make_unique<Bridge>(view_, manager_.get(), std::move(onCall), originPrefix_);
    if (options_.testLog) installTestLog();

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, options_.title.c_str());
    gtk_window_set_default_size(window_, options_.width, options_.height);
    GdkGeometry hints{};
    hints.min_width = options_.minWidth;
    hints.min_height = options_.minHeight;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
    webkit_web_view_load_uri(view_, options_.startUrl.c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
}

AppWindow::~AppWindow() {
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void AppWindow::present() {
    if (window_) gtk_window_present(window_);
}

void AppWindow::onDestroy(GtkWidget*, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    w->window_ = nullptr;
    w->view_ = nullptr;
    w->pageReady_ = false;
    if (w->closed_) {
        auto closed = std::move(w->closed_);
        closed();
    }
}

void AppWindow::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        w->pageReady_ = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        const char* uri = webkit_web_view_get_uri(view);
        w->pageReady_ = uri && bridge::isAppPage(uri, w->originPrefix_);
        if (w->pageReady_) {
            w->flush();
            if (w->options_.reportFirstPaint && !w->firstPaintReported_) w->reportFirstPaint();
        }
    }
}

void AppWindow::emit(std::string_view event, const nlohmann::json& payload) {
    std::string payloadJson = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!pageReady_) {
        if (held_.size() < kMaxHeldEvents) held_.emplace_back(std::string(event), std::move(payloadJson));
        return;
    }
    send(std::string(event), payloadJson);
}

void AppWindow::flush() {
    while (!held_.empty() && pageReady_) {
        auto [event, payload] = std::move(held_.front());
        held_.pop_front();
        send(event, payload);
    }
}

void AppWindow::send(const std::string& event, const std::string& payloadJson) {
    if (!view_) return;
    // Runs in the relay's world; the arguments arrive as JS locals, so nothing is escaped by hand.
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "name", "s", event.c_str());
    g_variant_dict_insert(&dict, "payload", "s", payloadJson.c_str());
    webkit_web_view_call_async_javascript_function(view_, "__kestroEmit(name, payload); return true;", -1,
                                                   g_variant_dict_end(&dict), bridge::kWorld, nullptr,
                                                   nullptr, nullptr, nullptr);
}

void AppWindow::installTestLog() {
    webkit_user_content_manager_register_script_message_handler_in_world(manager_.get(), "testlog",
                                                                         "testlog");
    g_signal_connect(manager_.get(), "script-message-received::testlog",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
                         JSCValue* value = webkit_javascript_result_get_js_value(result);
                         native::GCharPtr text(jsc_value_to_string(value));
                         std::printf("kestro-test-log: %s\n", text.get());
                         std::fflush(stdout);
                     }),
                     nullptr);
    const std::string pattern = originPrefix_ + "*";
    const char* allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kTestLogScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        "testlog", allow, nullptr);
    webkit_user_content_manager_add_script(manager_.get(), script);
    webkit_user_script_unref(script);
}

void AppWindow::reportFirstPaint() {
    firstPaintReported_ = true;
    // Two animation frames after the load: the first frame with the page's content is on screen.
    webkit_web_view_call_async_javascript_function(
        view_,
        "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;", -1,
        nullptr, nullptr, nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer) {
            std::printf("kestro-first-paint %lld\n", static_cast<long long>(g_get_real_time()));
            std::fflush(stdout);
        },
        nullptr);
}

AppWindow* WindowRegistry::find(std::string_view label) const {
    for (auto* w : windows_) {
        if (w->label() == label) return w;
    }
    return nullptr;
}

void WindowRegistry::emitToAll(std::string_view event, const nlohmann::json& payload) const {
    for (auto* w : windows_) w->emit(event, payload);
}

void WindowRegistry::emitTo(std::string_view label, std::string_view event,
                            const nlohmann::json& payload) const {
    if (auto* w = find(label)) w->emit(event, payload);
}

}  // namespace kestro::desktop::webview
