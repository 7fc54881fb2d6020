/*
 * Reads GNOME's configured input sources through GSettings and works out which one is in effect.
 * open checks that the schema and its "sources" key exist, current gathers the lists and the index
 * for selectCurrentInputSource, and currentGnomeInputSource adds the language. The existence
 * checks come before the reads because GSettings aborts the process on an unknown schema or key.
 */
#include "kestro/native/platform/gnome/input_sources.h"

#include <gio/gio.h>

#include <utility>
#include <vector>

namespace kestro::native {

namespace {

constexpr const char* kInputSourcesSchema = "org.gnome.desktop.input-sources";

}  // namespace

std::unique_ptr<GnomeInputSources> GnomeInputSources::openInGnomeSession() {
    if (!isGnomeDesktop(g_getenv("XDG_CURRENT_DESKTOP"))) return nullptr;
    return open();
}

std::unique_ptr<GnomeInputSources> GnomeInputSources::open() {
    // Borrowed from GLib, so it is not released here. The schema found below is owned.
    GSettingsSchemaSource* installed = g_settings_schema_source_get_default();
    if (!installed) return nullptr;
    GPtr<GSettingsSchema, g_settings_schema_unref> schema(
        g_settings_schema_source_lookup(installed, kInputSourcesSchema, TRUE));
    if (!schema || !g_settings_schema_has_key(schema.get(), "sources")) return nullptr;
    return std::unique_ptr<GnomeInputSources>(new GnomeInputSources(std::move(schema)));
}

GnomeInputSources::GnomeInputSources(GPtr<GSettingsSchema, g_settings_schema_unref> schema)
    : schema_(std::move(schema)), settings_(g_settings_new_full(schema_.get(), nullptr, nullptr)) {}

std::optional<InputSourceEntry> GnomeInputSources::current() const {
    auto sources = list("sources");
    if (sources.empty()) return std::nullopt;
    std::optional<std::uint32_t> index;
    // The index is optional: a schema without the key, or a value of another type, leaves it empty
    // and the choice rests on the lists.
    if (g_settings_schema_has_key(schema_.get(), "current")) {
        GVariantPtr value(g_settings_get_value(settings_.get(), "current"));
        if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32))
            index = g_variant_get_uint32(value.get());
    }
    return selectCurrentInputSource(sources, list("mru-sources"), index);
}

std::vector<InputSourceEntry> GnomeInputSources::list(const char* key) const {
    std::vector<InputSourceEntry> out;
    if (!g_settings_schema_has_key(schema_.get(), key)) return out;
    GVariantPtr value(g_settings_get_value(settings_.get(), key));
    // The type is checked because the iteration below reads pairs of strings; any other shape
    // yields an empty list.
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE("a(ss)"))) {
        GVariantIter iter;
        g_variant_iter_init(&iter, value.get());
        // "&s" lends pointers into `value` without allocating, so there is nothing to free and
        // they are valid only while `value` lives.
        const gchar* type = nullptr;
        const gchar* id = nullptr;
        while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) out.push_back({type, id});
    }
    return out;
}

std::optional<GnomeInputSource> currentGnomeInputSource() {
    // Outside GNOME this returns before the settings are ever opened. Once open has run, its
    // result is kept, even a null one.
    if (!isGnomeDesktop(g_getenv("XDG_CURRENT_DESKTOP"))) return std::nullopt;
    // Opened once (the installed schemas do not change while the process runs);
    // GSettings reads are safe from any thread.
    static const std::unique_ptr<GnomeInputSources> settings = GnomeInputSources::open();
    if (!settings) return std::nullopt;
    auto source = settings->current();
    if (!source) return std::nullopt;
    return GnomeInputSource{*source, languageOfInputSource(*source, LayoutLanguages::system())};
}

}  // namespace kestro::native
