// GNOME's input-source settings (org.gnome.desktop.input-sources): the configured
// sources, the recently used ones and the current index.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>

#include "kestro/native/glib_ptr.h"
#include "kestro/native/keyboard_language.h"

namespace kestro::native {

// The settings, when the schema is installed and has the "sources" key (looked up
// first: GSettings aborts the process on a schema it does not know).
class GnomeInputSources {
  public:
    // Null unless XDG_CURRENT_DESKTOP names a GNOME session and the schema is installed.
    static std::unique_ptr<GnomeInputSources> openInGnomeSession();
    // Null unless the schema is installed.
    static std::unique_ptr<GnomeInputSources> open();

    GSettings* settings() const { return settings_.get(); }

    // The source in effect; none while no sources are configured (GNOME then leaves
    // the keyboard layout alone).
    std::optional<InputSourceEntry> current() const;

  private:
    explicit GnomeInputSources(GPtr<GSettingsSchema, g_settings_schema_unref> schema);
    std::vector<InputSourceEntry> list(const char* key) const;

    GPtr<GSettingsSchema, g_settings_schema_unref> schema_;
    GObjectPtr<GSettings> settings_;
};

// GNOME's current input source and its language, read once; none unless the session
// is GNOME, the input-source settings schema is installed and it lists sources. Safe
// from any thread.
struct GnomeInputSource {
    InputSourceEntry source;
    std::optional<std::string> language;
};
std::optional<GnomeInputSource> currentGnomeInputSource();

}  // namespace kestro::native
