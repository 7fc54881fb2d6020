/*
 * Turns what a desktop reports about its keyboard, an XKB layout or a GNOME input source, into a
 * language tag. LayoutLanguages::fromFiles first loads the ISO 639 code pairs and then streams the
 * XKB registry through RegistryReader, which needs those pairs to fill a map keyed "layout" or
 * "layout(variant)". Lookups read that map afterwards and leave it unchanged. For GNOME,
 * selectCurrentInputSource picks the entry in effect and languageOfInputSource sends it by type to
 * the map or to the IBus engine rules. A name that nothing recognises ends as nullopt, not as a
 * guessed language.
 */
#include "kestro/native/keyboard_language.h"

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

#include "kestro/native/glib_ptr.h"
#include "kestro/native/json.h"

namespace kestro::native {

namespace {

// Empty fields are kept, because the position in the list is the XKB group number. ",nodeadkeys"
// gives "" and "nodeadkeys", so the second variant stays with the second layout. An empty text
// gives one empty field, not an empty list.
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
    // Has to be filled before parsing starts, since language ids are translated while the XML
    // streams by. `out` is borrowed and must outlive the parse.
    std::map<std::string, std::string> alpha3ToAlpha2;
    std::map<std::string, std::string, std::less<>>* out = nullptr;
    std::vector<std::string> stack;
    std::string layout, variant, text;
    bool inVariant = false;
    // True once the current layout or variant has its language; further iso639Id elements are then
    // passed over, so the first usable one wins.
    bool tookLanguage = false;

    static void start(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data,
                      GError**) {
        auto* r = static_cast<RegistryReader*>(data);
        r->stack.emplace_back(name);
        // Text collected so far belongs to the enclosing element and would otherwise run into this
        // one's.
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
        // The element being closed is still on top of the stack, so its parent sits one below.
        const std::string parent = r->stack.size() >= 2 ? r->stack[r->stack.size() - 2] : "";
        if (std::strcmp(name, "name") == 0 && parent == "configItem") {
            (r->inVariant ? r->variant : r->layout) = r->text;
        } else if (std::strcmp(name, "iso639Id") == 0 && !r->tookLanguage) {
            // An id without a two-letter counterpart leaves tookLanguage false, so the next id in
            // the list gets its chance.
            auto it = r->alpha3ToAlpha2.find(r->text);
            if (it != r->alpha3ToAlpha2.end()) {
                // Layout "ch" with variant "fr" is stored as "ch(fr)", the same form languageOf
                // builds for its lookup. emplace keeps the earlier entry when a key comes up
                // twice.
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
        // Trims after each piece, so the indentation and line breaks of the XML never become part
        // of a name or an id.
        r->text.append(text, length);
        while (!r->text.empty() && std::isspace(static_cast<unsigned char>(r->text.back())))
            r->text.pop_back();
        size_t first = r->text.find_first_not_of(" \t\r\n");
        r->text.erase(0, first == std::string::npos ? r->text.size() : first);
    }
};

// A file that cannot be opened reads as an empty string; fromFiles treats that as having no data.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

std::optional<std::string> sanitizeLanguageTag(std::string_view text) {
    // Invalid UTF-8 becomes a replacement character, which is not ASCII and so fails the check at
    // the end. "en_US" comes out as "en-US", " de " as "de", and "C.UTF-8" is refused for its dot.
    GCharPtr owned(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    std::string tag =
        g_strstrip(owned.get());  // ASCII white space; other Unicode spaces fail the checks below
    if (tag.empty()) return std::nullopt;
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    if (tag.size() > 35) return std::nullopt;
    // isalpha follows the C locale and may accept bytes above 127, hence the separate range test.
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
    const nlohmann::json iso = parseJson(readFile(iso639Json));
    const auto entries = iso.is_object() ? iso.find("639-2") : iso.end();
    if (entries != iso.end() && entries->is_array()) {
        // An entry whose codes are not strings is skipped, not fatal: the table is a
        // file of the system, not of ours.
        const auto text = [](const nlohmann::json& entry, const char* key) -> const std::string* {
            const auto it = entry.find(key);
            return it != entry.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
        };
        for (const auto& entry : *entries) {
            if (!entry.is_object()) continue;
            const std::string* two = text(entry, "alpha_2");
            if (!two) continue;
            // Some languages have two three-letter codes, and both must lead to the same result:
            // German's "deu" and "ger" each map to "de".
            if (const std::string* three = text(entry, "alpha_3")) reader.alpha3ToAlpha2[*three] = *two;
            if (const std::string* bib = text(entry, "bibliographic")) reader.alpha3ToAlpha2[*bib] = *two;
        }
    }
    const std::string xml = readFile(registryXml);
    // Without code pairs no iso639Id could be translated, so parsing the registry would add
    // nothing.
    if (xml.empty() || reader.alpha3ToAlpha2.empty()) return table;
    GMarkupParser parser{};
    parser.start_element = &RegistryReader::start;
    parser.end_element = &RegistryReader::end;
    parser.text = &RegistryReader::textOf;
    GPtr<GMarkupParseContext, g_markup_parse_context_free> context(
        g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &reader, nullptr));
    // The outcome is not examined: entries are written to the table as they are met, so a
    // malformed registry keeps those read before the error.
    g_markup_parse_context_parse(context.get(), xml.data(), static_cast<gssize>(xml.size()), nullptr);
    return table;
}

const LayoutLanguages& LayoutLanguages::system() {
    // Built on first use, with initialisation that C++ makes thread-safe, then shared for the life
    // of the process. An empty table from missing files is kept too and not retried.
    static const LayoutLanguages table =
        fromFiles("/usr/share/X11/xkb/rules/evdev.xml", "/usr/share/iso-codes/json/iso_639-2.json");
    return table;
}

std::optional<std::string> LayoutLanguages::languageOf(std::string_view layout,
                                                       std::string_view variant) const {
    // The variant's own entry goes first because it can differ from its layout's. A variant
    // without one falls back to the plain layout, so an unlisted "de(xyz)" answers as "de".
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
    // The negative test must come before the cast, which would turn -1 into a huge index. With
    // "us,de" and ",nodeadkeys", group 1 gives de with nodeadkeys and group 2 gives none. A
    // variant list that is too short means no variant.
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
    // sanitizeLanguageTag has already vouched for the first character; the second could still be a
    // digit or a hyphen. "DE" gives "de", "eng" gives none.
    if (!tag || tag->size() != 2 || !std::isalpha(static_cast<unsigned char>((*tag)[1]))) return std::nullopt;
    return lowerAscii(*tag);
}

// IBus engines of the common input methods, by engine name (compared in lower case).
// Engines that serve several languages (typing-booster, table:..., most m17n ones
// without a language) are left out: their language is unknown.
struct EngineLanguage {
    // Must be written in lower case, since it is compared with a lowered name.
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

// Keeps empty fields like splitCommas, so that "xkb:us::eng" still has its language in fourth
// place and an empty variant in third.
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
        // Splits the original spelling, not the lowered one, because the table's keys are
        // case-sensitive. The trailing language field is not used; the registry decides.
        auto parts = splitColons(engine);
        if (parts.size() < 2 || parts[1].empty()) return std::nullopt;
        if (auto language = layouts.languageOf(parts[1], parts.size() > 2 ? parts[2] : std::string())) {
            return twoLetterCode(*language);
        }
        return std::nullopt;
    }
    // Engine families that share a prefix ("Bamboo::Us").
    std::string_view base = name;
    // "Bamboo::Us" is cut to "bamboo" and found as "vi". `base` is a view into `name`, which
    // therefore has to stay alive through the loop.
    if (size_t colon = base.find("::"); colon != std::string_view::npos) base = base.substr(0, colon);
    for (const auto& entry : kEngineLanguages) {
        if (entry.engine == base) return twoLetterCode(entry.language);
    }
    return std::nullopt;
}

}  // namespace

bool isGnomeDesktop(const char* xdgCurrentDesktop) {
    if (!xdgCurrentDesktop) return false;
    // A substring test, because the variable can hold a colon-separated list such as
    // "ubuntu:GNOME".
    return lowerAscii(xdgCurrentDesktop).find("gnome") != std::string::npos;
}

std::optional<ActiveLayout> layoutOfInputSource(const InputSourceEntry& source) {
    if (source.type != "xkb") return std::nullopt;
    const size_t plus = source.id.find('+');
    // "de+nodeadkeys" splits into layout and variant. Without a plus, substr(0, npos) takes the
    // whole id and the variant stays empty.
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
        // The first recently used source that is still configured wins. With sources us, de and
        // recent fr, de, us, the answer is de.
        if (std::find(sources.begin(), sources.end(), used) != sources.end()) return used;
    }
    // The index counts only when no recent source matched, and one beyond the list falls through
    // to the first source.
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
    // IBus ids go through the engine rules, which come back to the same layout table for "xkb:"
    // engines. Other source types have no known language.
    if (source.type == "ibus") return languageOfIbusEngine(source.id, layouts);
    return std::nullopt;
}

}  // namespace kestro::native
