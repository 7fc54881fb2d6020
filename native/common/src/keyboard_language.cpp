#include "kestro/native/keyboard_language.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <glib-unix.h>
#include <glib.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestro::native {

namespace {

std::vector<std::string> splitCommas(std::string_view text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Reads layout and variant names with their first language out of an xkb registry.
struct RegistryReader {
  std::map<std::string, std::string> alpha3ToAlpha2;
  std::map<std::string, std::string, std::less<>>* out = nullptr;
  std::vector<std::string> stack;
  std::string layout, variant, text;
  bool inVariant = false;
  bool tookLanguage = false;

  static void start(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data, GError**) {
    auto* r = static_cast<RegistryReader*>(data);
    r->stack.emplace_back(name);
    r->text.clear();
    if (std::strcmp(name, "layout") == 0) {
      r->layout.clear();
      r->inVariant = false;
      r->tookLanguage = false;
    } else if (std::strcmp(name, "variant") == 0) {
      r->variant.clear();
      r->inVariant = true;
      r->tookLanguage = false;
    }
  }
  static void end(GMarkupParseContext*, const gchar* name, gpointer data, GError**) {
    auto* r = static_cast<RegistryReader*>(data);
    const std::string parent = r->stack.size() >= 2 ? r->stack[r->stack.size() - 2] : "";
    if (std::strcmp(name, "name") == 0 && parent == "configItem") {
      (r->inVariant ? r->variant : r->layout) = r->text;
    } else if (std::strcmp(name, "iso639Id") == 0 && !r->tookLanguage) {
      auto it = r->alpha3ToAlpha2.find(r->text);
      if (it != r->alpha3ToAlpha2.end()) {
        const std::string key = r->inVariant ? r->layout + "(" + r->variant + ")" : r->layout;
        if (!key.empty()) r->out->emplace(key, it->second);
        r->tookLanguage = true;
      }
    } else if (std::strcmp(name, "variant") == 0) {
      r->inVariant = false;
      r->tookLanguage = true;  // the layout's own list comes before its variants
    }
    r->stack.pop_back();
  }
  static void textOf(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
    auto* r = static_cast<RegistryReader*>(data);
    r->text.append(text, length);
    while (!r->text.empty() && std::isspace(static_cast<unsigned char>(r->text.back()))) r->text.pop_back();
    size_t first = r->text.find_first_not_of(" \t\r\n");
    r->text.erase(0, first == std::string::npos ? r->text.size() : first);
  }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::optional<std::string> sanitizeLanguageTag(std::string_view text) {
  gchar* owned = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string tag = g_strstrip(owned);  // ASCII white space; other Unicode spaces fail the checks below
  g_free(owned);
  if (tag.empty()) return std::nullopt;
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  if (tag.size() > 35) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(tag[0])) || static_cast<unsigned char>(tag[0]) > 127) {
    return std::nullopt;
  }
  for (unsigned char c : tag) {
    if (c > 127 || !(std::isalnum(c) || c == '-')) return std::nullopt;
  }
  return tag;
}

LayoutLanguages LayoutLanguages::fromFiles(const std::string& registryXml, const std::string& iso639Json) {
  LayoutLanguages table;
  RegistryReader reader;
  reader.out = &table.languages_;
  nlohmann::json iso = nlohmann::json::parse(readFile(iso639Json), nullptr, false);
  if (iso.is_object() && iso.contains("639-2")) {
    for (const auto& entry : iso["639-2"]) {
      if (!entry.contains("alpha_2")) continue;
      const std::string two = entry["alpha_2"].get<std::string>();
      if (entry.contains("alpha_3")) reader.alpha3ToAlpha2[entry["alpha_3"].get<std::string>()] = two;
      if (entry.contains("bibliographic")) reader.alpha3ToAlpha2[entry["bibliographic"].get<std::string>()] = two;
    }
  }
  const std::string xml = readFile(registryXml);
  if (xml.empty() || reader.alpha3ToAlpha2.empty()) return table;
  GMarkupParser parser{};
  parser.start_element = &RegistryReader::start;
  parser.end_element = &RegistryReader::end;
  parser.text = &RegistryReader::textOf;
  GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &reader, nullptr);
  g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()), nullptr);
  g_markup_parse_context_free(context);
  return table;
}

const LayoutLanguages& LayoutLanguages::system() {
  static const LayoutLanguages table =
      fromFiles("/usr/share/X11/xkb/rules/evdev.xml", "/usr/share/iso-codes/json/iso_639-2.json");
  return table;
}

std::optional<std::string> LayoutLanguages::languageOf(std::string_view layout, std::string_view variant) const {
  if (!variant.empty()) {
    auto it = languages_.find(std::string(layout) + "(" + std::string(variant) + ")");
    if (it != languages_.end()) return sanitizeLanguageTag(it->second);
  }
  auto it = languages_.find(layout);
  if (it == languages_.end()) return std::nullopt;
  return sanitizeLanguageTag(it->second);
}

std::optional<ActiveLayout> layoutOfGroup(std::string_view layouts, std::string_view variants, int group) {
  auto names = splitCommas(layouts);
  auto kinds = splitCommas(variants);
  if (group < 0 || static_cast<size_t>(group) >= names.size() || names[group].empty()) return std::nullopt;
  return ActiveLayout{names[group], static_cast<size_t>(group) < kinds.size() ? kinds[group] : std::string()};
}

namespace {

// The layout and variant lists of the "_XKB_RULES_NAMES" root property
// (rules \0 model \0 layout \0 variant \0 options).
std::pair<std::string, std::string> ruleNames(Display* display, Atom rulesAtom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::pair<std::string, std::string> out;
  if (rulesAtom != None &&
      XGetWindowProperty(display, DefaultRootWindow(display), rulesAtom, 0, 1024, False, XA_STRING, &type, &format,
                         &count, &after, &data) == Success &&
      data && type == XA_STRING && format == 8) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t i = 0; i <= count; ++i) {
      if (i == count || data[i] == 0) {
        fields.emplace_back(reinterpret_cast<char*>(data) + start, i - start);
        start = i + 1;
      }
    }
    if (fields.size() > 2) out.first = fields[2];
    if (fields.size() > 3) out.second = fields[3];
  }
  if (data) XFree(data);
  return out;
}

std::optional<ActiveLayout> activeLayout(Display* display, Atom rulesAtom) {
  XkbStateRec state{};
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
  auto [layouts, variants] = ruleNames(display, rulesAtom);
  return layoutOfGroup(layouts, variants, state.group);
}

class X11Watch final : public KeyboardLanguageWatch {
 public:
  explicit X11Watch(Display* display) : display_(display) {
    rulesAtom_ = XInternAtom(display_, "_XKB_RULES_NAMES", False);
    XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    XkbSelectEvents(display_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask, XkbNewKeyboardNotifyMask);
    XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
    XFlush(display_);
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    XkbQueryExtension(display_, &opcode, &xkbEventBase_, &error, &major, &minor);
    source_ = g_unix_fd_add(ConnectionNumber(display_), G_IO_IN, &X11Watch::onReadable, this);
  }
  ~X11Watch() override {
    if (source_) g_source_remove(source_);
    XCloseDisplay(display_);
  }

  std::optional<std::string> currentLanguage() override {
    auto active = activeLayout(display_, rulesAtom_);
    if (!active) return std::nullopt;
    return LayoutLanguages::system().languageOf(active->layout, active->variant);
  }

  void onChange(std::function<void(std::optional<std::string>)> callback) override { callback_ = std::move(callback); }

 private:
  static gboolean onReadable(gint, GIOCondition, gpointer self) {
    static_cast<X11Watch*>(self)->drain();
    return G_SOURCE_CONTINUE;
  }

  void drain() {
    bool changed = false;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == xkbEventBase_) {
        auto* xkb = reinterpret_cast<XkbEvent*>(&event);
        if (xkb->any.xkb_type == XkbStateNotify && (xkb->state.changed & XkbGroupStateMask)) changed = true;
        if (xkb->any.xkb_type == XkbNewKeyboardNotify) changed = true;
      } else if (event.type == PropertyNotify && event.xproperty.atom == rulesAtom_) {
        changed = true;
      }
    }
    if (changed && callback_) callback_(currentLanguage());
  }

  Display* display_;
  Atom rulesAtom_ = None;
  int xkbEventBase_ = -1;
  guint source_ = 0;
  std::function<void(std::optional<std::string>)> callback_;
};

}  // namespace

std::optional<ActiveLayout> currentX11Layout() {
  int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
  Display* display = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
  if (!display) return std::nullopt;
  auto active = activeLayout(display, XInternAtom(display, "_XKB_RULES_NAMES", True));
  XCloseDisplay(display);
  return active;
}

std::unique_ptr<KeyboardLanguageWatch> openX11KeyboardLanguageWatch() {
  int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
  Display* display = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
  if (!display) return nullptr;
  return std::make_unique<X11Watch>(display);
}

}  // namespace kestro::native
