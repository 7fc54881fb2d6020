/*
 * Builds a GTK window around one web view and tracks whether that view shows a page of the app or
 * a foreign one. Load signals set pageReady_, which decides whether emit sends an event straight
 * to the page or queues it in held_ until an app page has finished loading. URI changes are
 * tracked separately: they record the last app address and show or hide the return bar, and
 * returnToApp loads that address again. Once GTK destroys the window, onDestroy clears the view
 * and window pointers, so methods that need them test for null first. The registry at the end
 * finds windows by label and passes events to their emit.
 */
#include "window.h"

#include <cstdio>
#include <memory>

#include "../bridge_protocol.h"
#include "../rendering.h"

namespace kestro::desktop::webview {

namespace {

// Limit of held_ in emit. With 256 events waiting, the 257th is dropped and the older ones stay,
// so the page later gets an unbroken run from the start.
constexpr size_t kMaxHeldEvents = 256;

// String() turns whatever detail the event carries into text, so the native handler receives a
// string.
const char* kTestLogScript = R"JS(window.addEventListener("kestro:testlog", (event) => {
  window.webkit.messageHandlers.testlog.postMessage(String(event.detail));
});)JS";

}  // namespace

// The order matters: the content manager exists before the view that takes it, the bridge and test
// log are in place before a page loads, and loading starts only after the signals are connected.
AppWindow::AppWindow(WebContext& context, const AppConfig& config, CallHandler onCall, WindowOptions options)
    : options_(std::move(options)), originPrefix_(config.appOriginPrefix()) {
    if (options_.title.empty()) options_.title = config.productName;
    if (options_.startUrl.empty()) options_.startUrl = config.appEntryUrl();

    // One content manager per view: the bridge tells views apart by their manager.
    manager_.reset(webkit_user_content_manager_new());
    // The context and content manager are passed at construction because WebKit does not allow
    // either to be changed on an existing view.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                         "user-content-manager", manager_.get(), nullptr));
    // A colour that does not parse is ignored and the view keeps its default background.
    if (GdkRGBA color; !options_.background.empty() && gdk_rgba_parse(&color, options_.background.c_str()))
        webkit_web_view_set_background_color(view_, &color);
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
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    buildReturnBar();
    // A notice bar over the page, hidden until there is something to say.
    notice_ = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(notice_), GTK_MESSAGE_WARNING);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(notice_), TRUE);
    g_signal_connect(notice_, "response",
                     G_CALLBACK(+[](GtkInfoBar* bar, gint, gpointer) { gtk_widget_hide(GTK_WIDGET(bar)); }),
                     nullptr);
    noticeLabel_ = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(noticeLabel_), TRUE);
    gtk_label_set_xalign(GTK_LABEL(noticeLabel_), 0);
    gtk_label_set_selectable(GTK_LABEL(noticeLabel_), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(notice_))), noticeLabel_);
    // The show_all at the end of the constructor would otherwise reveal this empty bar. It also
    // skips the bar's children, so the label is shown by itself here and appears as soon as
    // showNotice shows the bar.
    gtk_widget_set_no_show_all(notice_, TRUE);
    gtk_widget_show(noticeLabel_);
    gtk_box_pack_start(GTK_BOX(column), returnBar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), notice_, FALSE, FALSE, 0);
    pageOverlay_ = GTK_OVERLAY(gtk_overlay_new());
    gtk_container_add(GTK_CONTAINER(pageOverlay_), GTK_WIDGET(view_));
    // Only the page expands; the two bars above it take their natural height, and none while
    // hidden.
    gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(pageOverlay_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column);

    // Alt+Home, like a browser's home key. A window accelerator runs before the page
    // sees the key, so no page can keep it.
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    // The swapped closure passes its data first, which is why the callback receives the AppWindow
    // instead of the accelerator group. Returning TRUE marks the key as handled, even when the app
    // is already showing and returnToApp does nothing.
    gtk_accel_group_connect(accelerators, GDK_KEY_Home, GDK_MOD1_MASK, GtkAccelFlags(0),
                            g_cclosure_new_swap(G_CALLBACK(+[](AppWindow* w) -> gboolean {
                                                    w->returnToApp();
                                                    return TRUE;
                                                }),
                                                this, nullptr));
    gtk_window_add_accel_group(window_, accelerators);
    // The window holds its own reference by now, so this one can go.
    g_object_unref(accelerators);

    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "notify::uri", G_CALLBACK(onUriChanged), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
    // On the window, ahead of the page: the history keys work wherever the focus is.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);
    // TRUE keeps the window open. Without a closeRequest_ handler the result is false, and GTK
    // goes on to destroy the window.
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         auto* w = static_cast<AppWindow*>(self);
                         return w->closeRequest_ && w->closeRequest_();
                     }),
                     this);
    webkit_web_view_load_uri(view_, options_.startUrl.c_str());
    gtk_widget_show_all(GTK_WIDGET(window_));
}

// When the user has already closed the window, onDestroy has set window_ to null and nothing is
// left to do. Otherwise the handlers are disconnected before the destroy, so onDestroy does not
// run on an object being torn down and closed_ is not called.
AppWindow::~AppWindow() {
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

// Replaces the text of an earlier notice. The text is set as plain text, so markup characters in
// it appear literally.
void AppWindow::showNotice(const std::string& text) {
    if (!notice_) return;
    gtk_label_set_text(GTK_LABEL(noticeLabel_), text.c_str());
    gtk_widget_show(notice_);
}

// A dismissed notice leaves its text in the label, so visibility is checked before the label is
// read.
std::string AppWindow::noticeText() const {
    if (!notice_ || !gtk_widget_get_visible(notice_)) return {};
    return gtk_label_get_text(GTK_LABEL(noticeLabel_));
}

// Calls answered at once when no app page is ready. Otherwise it is called after the page's reply,
// unless that reply is false: true or a script error leads to the call, while false, a timeout,
// leaves it uncalled.
void AppWindow::askPageToSave(int timeoutMs, std::function<void()> answered) {
    if (!view_ || !pageReady_) {
        answered();
        return;
    }
    // Holds alive_ weakly, so that a reply arriving after its owner is gone is dropped instead of
    // running the callback.
    struct Pending {
        std::weak_ptr<bool> alive;
        std::function<void()> answered;
    };
    // Runs in the relay's world: the page's listeners are reached through a DOM event,
    // never through anything a frame could call.
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "timeoutMs", "i", timeoutMs);
    webkit_web_view_call_async_javascript_function(
        view_, "return await __kestroBeforeQuit(timeoutMs);", -1, g_variant_dict_end(&dict), bridge::kWorld,
        nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes ownership first, so the request data is freed on each path, including those
            // that do not call answered.
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            native::GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, nullptr));
            // false: the page did not answer in time; nothing (an error): the page went
            // away meanwhile, so there is nothing left to save either way.
            const bool timedOut =
                value && jsc_value_is_boolean(value.get()) && !jsc_value_to_boolean(value.get());
            if (!timedOut && !pending->alive.expired()) pending->answered();
        },
        new Pending{alive_, std::move(answered)});
}

void AppWindow::present() {
    if (window_) gtk_window_present(window_);
}

void AppWindow::buildReturnBar() {
    returnBar_ = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(returnBar_), GTK_MESSAGE_WARNING);
    GtkWidget* text = gtk_label_new("This page is not part of Kestro Desktop.");
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(returnBar_))), text);
    GtkWidget* back =
        gtk_info_bar_add_button(GTK_INFO_BAR(returnBar_), "Back to Kestro Desktop", GTK_RESPONSE_OK);
    gtk_widget_set_tooltip_text(back, "Alt+Home");
    g_signal_connect(returnBar_, "response", G_CALLBACK(+[](GtkInfoBar*, int, gpointer self) {
                         static_cast<AppWindow*>(self)->returnToApp();
                     }),
                     this);
    // Shown only while a foreign page is in the view.
    gtk_widget_show_all(returnBar_);
    // The children are shown first, then the bar is closed to show_all and hidden. Later a single
    // set_visible on the bar brings up text and button together.
    gtk_widget_set_no_show_all(returnBar_, TRUE);
    gtk_widget_hide(returnBar_);
}

bool AppWindow::showsApp() const {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri && bridge::isAppPage(uri, originPrefix_);
}

bool AppWindow::offersReturn() const { return returnBar_ && gtk_widget_get_visible(returnBar_); }

// Follows the address itself, not load events, so it also sees changes a page makes without a
// load. An empty address leaves both the bar and lastAppUri_ as they were.
void AppWindow::onUriChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !*uri) return;
    const bool app = bridge::isAppPage(uri, w->originPrefix_);
    if (app) w->lastAppUri_ = uri;
    gtk_widget_set_visible(w->returnBar_, !app);
}

void AppWindow::returnToApp() {
    if (!view_ || showsApp()) return;
    // The shell's own request: the engine lets it load the app's scheme even where the
    // foreign page itself could not.
    const std::string target = lastAppUri_.empty() ? options_.startUrl : lastAppUri_;
    // Returns to the last app address seen, or to the start address if there has been none. This
    // only starts the load: returned_ runs before the app's page is back.
    webkit_web_view_load_uri(view_, target.c_str());
    if (returned_) returned_();
}

// Clears pageReady_ with the pointers, so a later emit queues instead of sending to a view that is
// gone.
void AppWindow::onDestroy(GtkWidget*, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    w->window_ = nullptr;
    w->view_ = nullptr;
    w->notice_ = nullptr;
    w->noticeLabel_ = nullptr;
    w->pageReady_ = false;
    if (w->closed_) {
        // Moved to a local first, so the handler stays alive while it runs even if it deletes this
        // AppWindow. Nothing of w may be touched after the call.
        auto closed = std::move(w->closed_);
        closed();
    }
}

gboolean AppWindow::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    const auto state = event->state;
    // Picks out four modifiers and leaves out the rest of the state, such as Caps Lock and Num
    // Lock, so a lock key does not disable the history keys. Super may be reported as Mod4, so
    // either bit counts.
    const HeldModifiers held{.alt = (state & GDK_MOD1_MASK) != 0,
                             .control = (state & GDK_CONTROL_MASK) != 0,
                             .shift = (state & GDK_SHIFT_MASK) != 0,
                             .super = (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0};
    return static_cast<AppWindow*>(self)->stepHistory(historyStepForKey(event->keyval, held));
}

gboolean AppWindow::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    // GTK sends a double click as two presses plus an extra double-press event. Counting plain
    // presses alone makes it two history steps, not three.
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    return static_cast<AppWindow*>(self)->stepHistory(historyStepForMouseButton(event->button));
}

bool AppWindow::stepHistory(HistoryStep step) {
    if (!view_ || step == HistoryStep::none) return false;
    if (step == HistoryStep::back && webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
    if (step == HistoryStep::forward && webkit_web_view_can_go_forward(view_))
        webkit_web_view_go_forward(view_);
    // Consumed either way: a history key never reaches the page as a keystroke.
    return true;
}

// Readiness ends when any load starts and returns only when one finishes on an app page. Events
// emitted while a foreign page is showing therefore stay queued until the app is back.
void AppWindow::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        w->pageReady_ = false;
    } else if (event == WEBKIT_LOAD_FINISHED) {
        const char* uri = webkit_web_view_get_uri(view);
        // Must be set before flush, whose loop stops as soon as pageReady_ is false.
        w->pageReady_ = uri && bridge::isAppPage(uri, w->originPrefix_);
        if (w->pageReady_) {
            w->flush();
            if (w->options_.reportFirstPaint && !w->firstPaintReported_) w->reportFirstPaint();
        }
    }
}

void AppWindow::emit(std::string_view event, const nlohmann::json& payload) {
    // Invalid UTF-8 in a payload becomes the replacement character; with the default handler, dump
    // would throw.
    std::string payloadJson = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!pageReady_) {
        if (held_.size() < kMaxHeldEvents) held_.emplace_back(std::string(event), std::move(payloadJson));
        return;
    }
    send(std::string(event), payloadJson);
}

void AppWindow::flush() {
    while (!held_.empty() && pageReady_) {
        // Each entry is moved out and removed before it is sent, oldest first, so it is not sent
        // twice.
        auto [event, payload] = std::move(held_.front());
        held_.pop_front();
        send(event, payload);
    }
}

// Fire and forget: no callback is passed, so a script failure is not reported. The payload travels
// as JSON text in a string argument.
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
    // The handler is registered in the same script world as the script below; a script in another
    // world would not see it.
    webkit_user_content_manager_register_script_message_handler_in_world(manager_.get(), "testlog",
                                                                         "testlog");
    g_signal_connect(manager_.get(), "script-message-received::testlog",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
                         JSCValue* value = webkit_javascript_result_get_js_value(result);
                         // The converted text is a new string that must be freed, while value
                         // still belongs to result.
                         native::GCharPtr text(jsc_value_to_string(value));
                         std::printf("kestro-test-log: %s\n", text.get());
                         // Standard output is block-buffered when piped, so without the flush a
                         // reading process could get the line late.
                         std::fflush(stdout);
                     }),
                     nullptr);
    const std::string pattern = originPrefix_ + "*";
    const char* allow[] = {pattern.c_str(), nullptr};
    // Limited to the top frame of addresses under the app's prefix, and run at document start so
    // the listener exists before the page's own scripts.
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kTestLogScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        "testlog", allow, nullptr);
    webkit_user_content_manager_add_script(manager_.get(), script);
    // The manager keeps its own reference to the script.
    webkit_user_script_unref(script);
}

void AppWindow::reportFirstPaint() {
    // Set before the asynchronous call, so a second load finishing meanwhile does not start
    // another report. Each window reports at most once.
    firstPaintReported_ = true;
    // Two animation frames after the load: the first frame with the page's content is on screen.
    webkit_web_view_call_async_javascript_function(
        view_,
        "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;", -1,
        nullptr, nullptr, nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer) {
            // The time is wall-clock microseconds since the Unix epoch, which another process can
            // compare with its own start time.
            std::printf("kestro-first-paint %lld\n", static_cast<long long>(g_get_real_time()));
            std::fflush(stdout);
        },
        nullptr);
}

// Returns the first window in list order with this label, or null.
AppWindow* WindowRegistry::find(std::string_view label) const {
    for (auto* w : windows_) {
        if (w->label() == label) return w;
    }
    return nullptr;
}

// Each window decides for itself: one with a ready page sends now, another queues its own copy.
void WindowRegistry::emitToAll(std::string_view event, const nlohmann::json& payload) const {
    for (auto* w : windows_) w->emit(event, payload);
}

// An event for an unknown label is dropped, not held for a window that may open later.
void WindowRegistry::emitTo(std::string_view label, std::string_view event,
                            const nlohmann::json& payload) const {
    if (auto* w = find(label)) w->emit(event, payload);
}

}  // namespace kestro::desktop::webview
