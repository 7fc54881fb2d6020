// The front end's stylesheets in the desktop app's own engine, where the page can look
// right in a browser and wrong in the app:
//   - every declaration is asked of the engine: WebKitGTK silently drops what it does
//     not support (a text-decoration shorthand with a style, an unprefixed user-select);
//   - the marks a writer types or pastes into English prose (curly quotes, guillemets,
//     the en dash, bullets, section signs) are drawn at their Western widths in the
//     text font stacks, upright and bold: this engine chooses its fonts from the stack
//     on its own, and a face drawing them an em wide, as Chinese typesetting does,
//     shows "Don’t" as "Don’ t"; and the face standing in for those marks leaves the
//     lines' height and baseline as they are without it.
// Prints each dropped declaration and each misdrawn mark or moved line, and fails.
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
const misdrawn = [];
{
  // The page's own sheets, for their custom properties and font faces.
  const style = document.createElement("style");
  style.textContent = sheets;
  document.head.append(style);
  const root = getComputedStyle(document.documentElement);
  const marks = ["\u2019", "\u2018", "\u201C", "\u201D", "\u201E", "\u201A", "\u00AB", "\u00BB", "\u2039",
                 "\u203A", "\u2013", "\u2022", "\u00B7", "\u00A7", "\u00B6", "\u2020", "\u2021", "\u2010"];
  const size = 40;
  const probe = document.createElement("span");
  probe.style.cssText = `font-size: ${size}px; white-space: pre; font-kerning: none`;
  document.body.append(probe);
  const width = (text) => {
    probe.textContent = text;
    return probe.getBoundingClientRect().width;
  };
  // A line holding only a zero-size box on its baseline: its height and baseline are
  // those the engine gives every line of that font before any glyph adds its own.
  const line = document.createElement("div");
  line.style.cssText = `font-size: ${size}px; line-height: normal`;
  line.innerHTML = '<i style="display: inline-block; width: 0; height: 0"></i>';
  document.body.append(line);
  const lineMetrics = (family, weight) => {
    line.style.fontFamily = family;
    line.style.fontWeight = String(weight);
    const box = line.getBoundingClientRect();
    return { height: box.height, baseline: line.lastElementChild.getBoundingClientRect().top - box.top };
  };
  const marksFace = /"Kestro Western Marks",\s*/;
  for (const stack of ["--font-system-stack", "--font-inter", "--font-georgia"]) {
    const family = root.getPropertyValue(stack).trim();
    if (!family) {
      misdrawn.push(`${stack} is not defined`);
      continue;
    }
    for (const weight of [400, 700]) {
      await document.fonts.load(`${weight} ${size}px ${family}`, `n${marks.join("")}`);
      probe.style.fontFamily = family;
      probe.style.fontWeight = String(weight);
      const bare = width("nn");
      for (const mark of marks) {
        // Full width is one em; the widest of these in a Western face is under 0.7 em.
        const em = (width(`n${mark}n`) - bare) / size;
        if (em > 0.75) {
          const code = mark.codePointAt(0).toString(16).toUpperCase().padStart(4, "0");
          misdrawn.push(`${mark} (U+${code}) is ${em.toFixed(2)} em wide in ${stack} at weight ${weight}`);
        }
      }
      if (marksFace.test(family)) {
        const withFace = lineMetrics(family, weight);
        const without = lineMetrics(family.replace(marksFace, ""), weight);
        if (Math.abs(withFace.height - without.height) > 0.5 || Math.abs(withFace.baseline - without.baseline) > 0.5)
          misdrawn.push(`the marks' face moves the lines of ${stack} at weight ${weight}: height ${without.height} to ` +
                    `${withFace.height}, baseline ${without.baseline} to ${withFace.baseline}`);
      }
    }
  }
}
return [[...dropped].sort().join("\n"), misdrawn.join("\n")];
)JS";

struct Run {
    GMainLoop* loop = nullptr;
    std::string sheets;
    int status = 2;
};

// Prints one of the script's findings, a line each, and marks the run failed when
// there is any.
void report(JSCValue* findings, unsigned index, const char* failure, const char* success, Run& run) {
    JSCValue* item = jsc_value_object_get_property_at_index(findings, index);
    gchar* text = jsc_value_to_string(item);
    if (*text) {
        std::fprintf(stderr, "%s:\n%s\n", failure, text);
        run.status = 1;
    } else {
        std::printf("%s\n", success);
    }
    g_free(text);
    g_object_unref(item);
}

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
                state.status = 0;
                report(value, 0, "the desktop app's engine drops these declarations",
                       "every declaration is supported by the desktop app's engine", state);
                report(value, 1, "the desktop app's engine misdraws the typographic marks of English prose",
                       "typographic marks are drawn at their Western widths", state);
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
