#include "kestro/native/keyboard_language.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

namespace kestro::native {

namespace {

std::vector<std::string> splitCommas(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.emplace_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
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

    static void start(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data,
                      GError**) {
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
        while (!r->text.empty() && std::isspace(static_cast<unsigned char>(r->text.back())))
            r->text.pop_back();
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
            if (entry.contains("bibliographic"))
                reader.alpha3ToAlpha2[entry["bibliographic"].get<std::string>()] = two;
        }
    }
    const std::string xml = readFile(registryXml);
    if (xml.empty() || reader.alpha3ToAlpha2.empty()) return table;
    GMarkupParser parser{};
    parser.start_element = &RegistryReader::start;
    parser.end_element = &RegistryReader::end;
    parser.text = &RegistryReader::textOf;
    GMarkupParseContext* context =
        g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &reader, nullptr);
    g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()), nullptr);
    g_markup_parse_context_free(context);
    return table;
}

const LayoutLanguages& LayoutLanguages::system() {
    static const LayoutLanguages table =
        fromFiles("/usr/share/X11/xkb/rules/evdev.xml", "/usr/share/iso-codes/json/iso_639-2.json");
    return table;
}

std::optional<std::string> LayoutLanguages::languageOf(std::string_view layout,
                                                       std::string_view variant) const {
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
    return ActiveLayout{names[group],
                        static_cast<size_t>(group) < kinds.size() ? kinds[group] : std::string()};
}

namespace {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Two ASCII letters, in lower case; none otherwise.
std::optional<std::string> twoLetterCode(std::string_view text) {
    auto tag = sanitizeLanguageTag(text);
    if (!tag || tag->size() != 2 || !std::isalpha(static_cast<unsigned char>((*tag)[1]))) return std::nullopt;
    return lowerAscii(*tag);
}

// IBus engines of the common input methods, by engine name (compared in lower case).
// Engines that serve several languages (typing-booster, table:..., most m17n ones
// without a language) are left out: their language is unknown.
struct EngineLanguage {
    std::string_view engine;
    std::string_view language;
};
constexpr std::array kEngineLanguages{
    // Chinese: Pinyin, Zhuyin (Bopomofo), Rime, Cangjie.
    EngineLanguage{"pinyin", "zh"},
    EngineLanguage{"libpinyin", "zh"},
    EngineLanguage{"bopomofo", "zh"},
    EngineLanguage{"libbopomofo", "zh"},
    EngineLanguage{"rime", "zh"},
    EngineLanguage{"chewing", "zh"},
    EngineLanguage{"sunpinyin", "zh"},
    EngineLanguage{"googlepinyin", "zh"},
    EngineLanguage{"cangjie", "zh"},
    // Japanese: Anthy, Mozc, Kana Kanji, SKK.
    EngineLanguage{"anthy", "ja"},
    EngineLanguage{"mozc-jp", "ja"},
    EngineLanguage{"mozc-on", "ja"},
    EngineLanguage{"mozc-off", "ja"},
    EngineLanguage{"kkc", "ja"},
    EngineLanguage{"skk", "ja"},
    // Korean.
    EngineLanguage{"hangul", "ko"},
    // Vietnamese: Unikey, Bamboo.
    EngineLanguage{"unikey", "vi"},
    EngineLanguage{"bamboo", "vi"},
    // Thai.
    EngineLanguage{"libthai", "th"},
};

std::vector<std::string> splitColons(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t colon = text.find(':', start);
        parts.emplace_back(
            text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return parts;
}

std::optional<std::string> languageOfIbusEngine(std::string_view engine, const LayoutLanguages& layouts) {
    const std::string name = lowerAscii(engine);
    // "m17n:<language>:<method>": the language is part of the name ("t" is m17n's
    // language-neutral group, and three-letter codes are not two-letter codes).
    if (name.starts_with("m17n:")) {
        auto parts = splitColons(name);
        return parts.size() >= 3 ? twoLetterCode(parts[1]) : std::nullopt;
    }
    // IBus's own keyboard layouts: "xkb:<layout>:<variant>:<language>".
    if (name.starts_with("xkb:")) {
        auto parts = splitColons(engine);
        if (parts.size() < 2 || parts[1].empty()) return std::nullopt;
        if (auto language = layouts.languageOf(parts[1], parts.size() > 2 ? parts[2] : std::string())) {
            return twoLetterCode(*language);
        }
        return std::nullopt;
    }
    // Engine families that share a prefix ("Bamboo::Us").
    std::string_view base = name;
    if (size_t colon = base.find("::"); colon != std::string_view::npos) base = base.substr(0, colon);
    for (const auto& entry : kEngineLanguages) {
        if (entry.engine == base) return twoLetterCode(entry.language);
    }
    return std::nullopt;
}

}  // namespace

bool isGnomeDesktop(const char* xdgCurrentDesktop) {
    if (!xdgCurrentDesktop) return false;
    return lowerAscii(xdgCurrentDesktop).find("gnome") != std::string::npos;
}

std::optional<ActiveLayout> layoutOfInputSource(const InputSourceEntry& source) {
    if (source.type != "xkb") return std::nullopt;
    const size_t plus = source.id.find('+');
    ActiveLayout layout{source.id.substr(0, plus),
                        plus == std::string::npos ? std::string() : source.id.substr(plus + 1)};
    if (layout.layout.empty()) return std::nullopt;
    return layout;
}

std::optional<InputSourceEntry> selectCurrentInputSource(const std::vector<InputSourceEntry>& sources,
                                                         const std::vector<InputSourceEntry>& mruSources,
                                                         std::optional<std::uint32_t> current) {
    if (sources.empty()) return std::nullopt;
    // GNOME drops recently used sources that are no longer configured.
    for (const auto& used : mruSources) {
        if (std::find(sources.begin(), sources.end(), used) != sources.end()) return used;
    }
    if (current && *current < sources.size()) return sources[*current];
    return sources.front();
}

std::optional<std::string> languageOfInputSource(const InputSourceEntry& source,
                                                 const LayoutLanguages& layouts) {
    if (source.type == "xkb") {
        auto layout = layoutOfInputSource(source);
        if (!layout) return std::nullopt;
        auto language = layouts.languageOf(layout->layout, layout->variant);
        return language ? twoLetterCode(*language) : std::nullopt;
    }
    if (source.type == "ibus") return languageOfIbusEngine(source.id, layouts);
    return std::nullopt;
}

namespace {

constexpr const char* kInputSourcesSchema = "org.gnome.desktop.input-sources";

// GNOME's input-source settings, when the schema is installed and has the "sources"
// key (looked up first: GSettings aborts the process on a schema it does not know).
class GnomeInputSources {
  public:
    static std::unique_ptr<GnomeInputSources> openInGnomeSession() {
        if (!isGnomeDesktop(g_getenv("XDG_CURRENT_DESKTOP"))) return nullptr;
        return open();
    }
    static std::unique_ptr<GnomeInputSources> open() {
        GSettingsSchemaSource* installed = g_settings_schema_source_get_default();
        if (!installed) return nullptr;
        GSettingsSchema* schema = g_settings_schema_source_lookup(installed, kInputSourcesSchema, TRUE);
        if (!schema) return nullptr;
        if (!g_settings_schema_has_key(schema, "sources")) {
            g_settings_schema_unref(schema);
            return nullptr;
        }
        return std::unique_ptr<GnomeInputSources>(new GnomeInputSources(schema));
    }
    ~GnomeInputSources() {
        g_object_unref(settings_);
        g_settings_schema_unref(schema_);
    }
    GnomeInputSources(const GnomeInputSources&) = delete;
    GnomeInputSources& operator=(const GnomeInputSources&) = delete;

    GSettings* settings() const { return settings_; }

    // The source in effect; none while no sources are configured (GNOME then leaves
    // the keyboard layout alone).
    std::optional<InputSourceEntry> current() const {
        auto sources = list("sources");
        if (sources.empty()) return std::nullopt;
        std::optional<std::uint32_t> index;
        if (g_settings_schema_has_key(schema_, "current")) {
            g_autoptr(GVariant) value = g_settings_get_value(settings_, "current");
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) index = g_variant_get_uint32(value);
        }
        return selectCurrentInputSource(sources, list("mru-sources"), index);
    }

  private:
    explicit GnomeInputSources(GSettingsSchema* schema)
        : schema_(schema), settings_(g_settings_new_full(schema, nullptr, nullptr)) {}

    std::vector<InputSourceEntry> list(const char* key) const {
        std::vector<InputSourceEntry> out;
        if (!g_settings_schema_has_key(schema_, key)) return out;
        g_autoptr(GVariant) value = g_settings_get_value(settings_, key);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(ss)"))) {
            GVariantIter iter;
            g_variant_iter_init(&iter, value);
            const gchar* type = nullptr;
            const gchar* id = nullptr;
            while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) out.push_back({type, id});
        }
        return out;
    }

    GSettingsSchema* schema_;
    GSettings* settings_;
};

// The layout and variant lists of the "_XKB_RULES_NAMES" root property
// (rules \0 model \0 layout \0 variant \0 options).
std::pair<std::string, std::string> ruleNames(Display* display, Atom rulesAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::pair<std::string, std::string> out;
    if (rulesAtom != None &&
        XGetWindowProperty(display, DefaultRootWindow(display), rulesAtom, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &after, &data) == Success &&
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

    void onChange(std::function<void(std::optional<std::string>)> callback) override {
        callback_ = std::move(callback);
    }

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
                if (xkb->any.xkb_type == XkbStateNotify && (xkb->state.changed & XkbGroupStateMask))
                    changed = true;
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

std::optional<GnomeInputSource> currentGnomeInputSource() {
    if (!isGnomeDesktop(g_getenv("XDG_CURRENT_DESKTOP"))) return std::nullopt;
    // Opened once (the installed schemas do not change while the process runs);
    // GSettings reads are safe from any thread.
    static const std::unique_ptr<GnomeInputSources> settings = GnomeInputSources::open();
    if (!settings) return std::nullopt;
    auto source = settings->current();
    if (!source) return std::nullopt;
    return GnomeInputSource{*source, languageOfInputSource(*source, LayoutLanguages::system())};
}

namespace {

// GNOME's current source while its settings list sources, XKB's active group
// otherwise. A change of GNOME's settings is announced when the source in effect
// changed (one switch may rewrite "mru-sources" and "current" in separate writes);
// XKB group changes are announced, each one, while XKB gives the answer. While
// GNOME's settings give it, an XKB group change does not change the answer and
// GNOME records every switch of its own in "mru-sources".
class CombinedWatch final : public KeyboardLanguageWatch {
  public:
    CombinedWatch(std::unique_ptr<KeyboardLanguageWatch> xkb, std::unique_ptr<GnomeInputSources> gnome)
        : xkb_(std::move(xkb)), gnome_(std::move(gnome)) {
        if (gnome_) {
            announced_ = gnome_->current();
            changedHandler_ = g_signal_connect(gnome_->settings(), "changed",
                                               G_CALLBACK(&CombinedWatch::onSettingChanged), this);
        }
        if (xkb_) {
            xkb_->onChange([this](std::optional<std::string> language) {
                if (gnomeSource()) return;
                if (callback_) callback_(std::move(language));
            });
        }
    }
    ~CombinedWatch() override {
        if (changedHandler_) g_signal_handler_disconnect(gnome_->settings(), changedHandler_);
    }

    std::optional<std::string> currentLanguage() override {
        if (auto source = gnomeSource()) return languageOfInputSource(*source, LayoutLanguages::system());
        return xkb_ ? xkb_->currentLanguage() : std::nullopt;
    }

    void onChange(std::function<void(std::optional<std::string>)> callback) override {
        callback_ = std::move(callback);
    }

  private:
    std::optional<InputSourceEntry> gnomeSource() const { return gnome_ ? gnome_->current() : std::nullopt; }

    static void onSettingChanged(GSettings*, const gchar* key, gpointer data) {
        auto* self = static_cast<CombinedWatch*>(data);
        if (std::strcmp(key, "sources") != 0 && std::strcmp(key, "mru-sources") != 0 &&
            std::strcmp(key, "current") != 0) {
            return;
        }
        auto now = self->gnomeSource();
        if (now == self->announced_) return;
        self->announced_ = std::move(now);
        if (self->callback_) self->callback_(self->currentLanguage());
    }

    std::unique_ptr<KeyboardLanguageWatch> xkb_;
    std::unique_ptr<GnomeInputSources> gnome_;
    std::optional<InputSourceEntry> announced_;  // GNOME's source last seen; none while XKB answers
    gulong changedHandler_ = 0;
    std::function<void(std::optional<std::string>)> callback_;
};

}  // namespace

std::unique_ptr<KeyboardLanguageWatch> openKeyboardLanguageWatch() {
    auto xkb = openX11KeyboardLanguageWatch();
    auto gnome = GnomeInputSources::openInGnomeSession();
    if (!xkb && !gnome) return nullptr;
    return std::make_unique<CombinedWatch>(std::move(xkb), std::move(gnome));
}

}  // namespace kestro::native
