// A bare WebKitGTK window for comparison: serves a front-end build folder from disk
// under its own scheme, with nothing else (no bridge, no compression, no single
// instance). Prints "kestro-first-paint <microseconds since the epoch>" like the
// shell does with KESTRO_REPORT_FIRST_PAINT.
// usage: kestro-bare-webview <front-end dir> [<path and query to load>] [--test-log]
//                            [--paint-directly]
//   --test-log        prints the page's "kestro:testlog" events as the shell's test
//                     builds do ("kestro-test-log: <text>")
//   --paint-directly  no accelerated compositing, as the shell without a GPU
// The writer bench loads its editor page this way, with the shell's rendering choice.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

// Set by main() before the scheme is registered; serve() reads it for each request.
std::string root;

// Answers each request of the page from the folder. A path that is not a regular file gets
// index.html, so a route such as /documents/42 loads the front end, which can then handle the
// route itself.
void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    std::string file = root + path;
    if (!g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) file = root + "/index.html";
    gchar* data = nullptr;
    gsize size = 0;
    // Reached with index.html when the fallback was taken, so a folder without that file ends here
    // with an error.
    if (!g_file_get_contents(file.c_str(), &data, &size, nullptr)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        // The request does not take over the error, so it is freed here.
        g_error_free(error);
        return;
    }
    // Judged by the file chosen after the fallback, so a route is sent as text/html. Module
    // scripts run only with a JavaScript type.
    const char* type = g_str_has_suffix(file.c_str(), ".js")     ? "text/javascript"
                       : g_str_has_suffix(file.c_str(), ".css")  ? "text/css"
                       : g_str_has_suffix(file.c_str(), ".html") ? "text/html"
                                                                 : "application/octet-stream";
    // The stream takes over the buffer and releases it with g_free, so data is not freed here.
    GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), type);
    // The request holds its own reference; this drops the local one.
    g_object_unref(stream);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    // One report per process: later loads in the same window print nothing.
    static bool reported = false;
    if (event != WEBKIT_LOAD_FINISHED || reported) return;
    reported = true;
    // A frame callback runs before its frame is painted. Waiting for a second one means the first
    // frame has been through rendering before the time is taken. The call waits for the script's
    // promise, so the callback below runs only after both.
    webkit_web_view_call_async_javascript_function(
        view, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;",
        -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer) {
            std::printf("kestro-first-paint %lld\n", static_cast<long long>(g_get_real_time()));
            // Output to a pipe is buffered, and the process keeps running, so a reader would
            // otherwise wait for the line.
            std::fflush(stdout);
        },
        nullptr);
}

const char* kTestLogScript = R"JS(window.addEventListener("kestro:testlog", (event) => {
  window.webkit.messageHandlers.testlog.postMessage(String(event.detail));
});)JS";

// Has to run before the page is loaded. Handler and script share the script world "testlog",
// because a handler registered in one world cannot be seen from another.
void installTestLog(WebKitWebView* view) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, "testlog", "testlog");
    // The part after "::" must equal the handler name registered above.
    g_signal_connect(manager, "script-message-received::testlog",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
                         gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                         std::printf("kestro-test-log: %s\n", text);
                         std::fflush(stdout);
                         g_free(text);
                     }),
                     nullptr);
    // Injected at document start, so the listener exists before the page's own scripts can send an
    // event. Only the top frame gets it.
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kTestLogScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        "testlog", nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference.
    webkit_user_script_unref(script);
}

}  // namespace

int main(int argc, char** argv) {
    // Removes GTK's own options from argv, so the loop below does not see them.
    gtk_init(&argc, &argv);
    std::string start = "/";
    bool testLog = false;
    bool paintDirectly = false;
    // Starts at 2 because argv[1] is the folder. If several arguments begin with "/", the last one
    // is loaded.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--test-log")
            testLog = true;
        else if (arg == "--paint-directly")
            paintDirectly = true;
        else if (!arg.empty() && arg[0] == '/')
            start = arg;
        else
            argc = 0;
    }
    // True when the folder is missing, and also after an unknown argument, for which the loop sets
    // argc to 0 to stop itself and end up here.
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: kestro-bare-webview <front-end dir> [<path and query>] [--test-log] "
                     "[--paint-directly]\n");
        return 2;
    }
    root = argv[1];
    WebKitWebContext* context = webkit_web_context_get_default();
    // Registered before the load below, which already uses the scheme.
    webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    if (testLog) installTestLog(WEBKIT_WEB_VIEW(view));
    if (paintDirectly) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ("bare://app" + start).c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
