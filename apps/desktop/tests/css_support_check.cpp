// Every declaration of the front end's stylesheets, asked of the desktop app's own
// engine: WebKitGTK silently drops what it does not support (a text-decoration
// shorthand with a style, an unprefixed user-select), and the page then looks right
// in a browser and wrong in the app. Prints each dropped declaration and fails.
// usage: kestro_css_support_check <folder of .css files>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Declarations the engine is known not to support and that the page does not rely on:
// the drag region is read by other shells only.
const char* kCheckScript = R"JS(
const ignored = new Set(["-webkit-app-region"]);
const dropped = new Set();
{
  const text = sheets.replace(/\/\*[\s\S]*?\*\//g, "");
  for (const [, prelude, body] of text.matchAll(/([^{}]*)\{([^{}]*)\}/g)) {
    // Font faces and pages hold descriptors, not properties.
    if (/@(font-face|page|property|counter-style)\b/.test(prelude)) continue;
    const declarations = body.split(";").map((declaration) => {
      const colon = declaration.indexOf(":");
      if (colon < 0) return null;
      return [declaration.slice(0, colon).trim(), declaration.slice(colon + 1).replace(/!important/, "").trim()];
    }).filter(Boolean);
    const inRule = new Set(declarations.map(([p, v]) => `${p}: ${v}`));
    for (const [property, value] of declarations) {
      // Custom properties and values built from them are checked where they are used.
      if (!property || property.startsWith("--") || value.includes("var(") || ignored.has(property)) continue;
      // Other engines' prefixes are meant to be dropped here.
      if (/^-(ms|moz|o)-/.test(property) || /(^|[\s(,])-(ms|moz|o)-/.test(value)) continue;
      if (CSS.supports(property, value)) continue;
      // A prefixed twin in the same rule carries it for this engine.
      const twin = `-webkit-${property}`;
      if (inRule.has(`${twin}: ${value}`) && CSS.supports(twin, value)) continue;
      dropped.add(`${property}: ${value}`);
    }
  }
}
return [...dropped].sort().join("\n");
)JS";

struct Run {
    GMainLoop* loop = nullptr;
    std::string sheets;
    int status = 2;
};

void check(WebKitWebView* view, Run& run) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "sheets", g_variant_new_string(run.sheets.c_str()));
    webkit_web_view_call_async_javascript_function(
        view, kCheckScript, -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto& state = *static_cast<Run*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                    result, &error);
            if (!value) {
                std::fprintf(stderr, "the check did not run: %s\n", error->message);
                g_error_free(error);
            } else {
                gchar* text = jsc_value_to_string(value);
                if (*text) {
                    std::fprintf(stderr, "the desktop app's engine drops these declarations:\n%s\n", text);
                    state.status = 1;
                } else {
                    std::printf("every declaration is supported by the desktop app's engine\n");
                    state.status = 0;
                }
                g_free(text);
                g_object_unref(value);
            }
            g_main_loop_quit(state.loop);
        },
        &run);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder of .css files>\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    Run run;
    // All sheets as one text: the check reads rule bodies, wherever a file ends.
    std::string sheets;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(argv[1])) {
        if (entry.path().extension() != ".css") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        sheets += text.str() + "\n";
        ++count;
    }
    if (count == 0) {
        std::fprintf(stderr, "no stylesheets in %s (build the front end first)\n", argv[1]);
        return 2;
    }
    run.sheets = sheets;
    run.loop = g_main_loop_new(nullptr, FALSE);
    GtkWidget* window = gtk_offscreen_window_new();
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
                         if (event == WEBKIT_LOAD_FINISHED) check(v, *static_cast<Run*>(data));
                     }),
                     &run);
    webkit_web_view_load_html(view, "<!doctype html><title>css</title>", "about:blank");
    g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    gtk_widget_destroy(window);
    return run.status;
}
