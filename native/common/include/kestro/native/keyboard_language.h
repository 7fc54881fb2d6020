// The language of the current keyboard input source, as a two-letter code, and a
// watch that reports every change of source. In a GNOME session whose input-source
// settings list sources, the source is the one GNOME selected (an XKB layout or an
// IBus input method); otherwise it is XKB's active group and the layout names of the
// keyboard rules on X11. The language of a layout comes from the system's layout
// registry (xkb-data) and ISO 639 tables (iso-codes).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestro::native {

// Trims white space, turns "_" into "-", and accepts only an ASCII letter followed
// by ASCII letters, digits and "-", at most 35 bytes; letter case is kept.
std::optional<std::string> sanitizeLanguageTag(std::string_view text);

// Layout name (and variant) -> two-letter language code.
class LayoutLanguages {
  public:
    // From an xkb rules registry (evdev.xml) and an ISO 639-2 table (iso_639-2.json);
    // an unreadable file leaves the table empty.
    static LayoutLanguages fromFiles(const std::string& registryXml, const std::string& iso639Json);
    // The system's files, read once.
    static const LayoutLanguages& system();

    // The variant's language when it names one, else the layout's; none when unknown.
    std::optional<std::string> languageOf(std::string_view layout, std::string_view variant = {}) const;
    std::size_t size() const { return languages_.size(); }

  private:
    std::map<std::string, std::string, std::less<>> languages_;  // "us" or "us(intl)" -> "en"
};

// The layout of group `group` in XKB's comma-separated layout and variant lists.
struct ActiveLayout {
    std::string layout;
    std::string variant;
};
std::optional<ActiveLayout> layoutOfGroup(std::string_view layouts, std::string_view variants, int group);

// The active layout of the X display named by DISPLAY, read once over a connection
// of its own (so safe from any thread); none without a display or layout names.
std::optional<ActiveLayout> currentX11Layout();

// One entry of GNOME's input-source lists: type "xkb" with id "layout" or
// "layout+variant", or type "ibus" with the IBus engine name as id.
struct InputSourceEntry {
    std::string type;
    std::string id;
    bool operator==(const InputSourceEntry&) const = default;
};

// The layout and variant of an "xkb" source ("ru+phonetic" -> ru, phonetic); none
// for other types or an empty layout.
std::optional<ActiveLayout> layoutOfInputSource(const InputSourceEntry& source);

// The source GNOME has in effect: the first most-recently-used entry that is still
// among `sources`, else `sources[current]` (the index older GNOME versions keep)
// when it is in range, else the first source; none when `sources` is empty.
std::optional<InputSourceEntry> selectCurrentInputSource(const std::vector<InputSourceEntry>& sources,
                                                         const std::vector<InputSourceEntry>& mruSources,
                                                         std::optional<std::uint32_t> current);

// The language of an input source, as a two-letter code: an XKB source through the
// layout table, an IBus engine through a small table of the common input methods;
// none for anything else.
std::optional<std::string> languageOfInputSource(const InputSourceEntry& source,
                                                 const LayoutLanguages& layouts);

// True when XDG_CURRENT_DESKTOP names a GNOME session ("GNOME", "ubuntu:GNOME",
// "GNOME-Flashback:GNOME"...).
bool isGnomeDesktop(const char* xdgCurrentDesktop);

// GNOME's current input source and its language, read once; none unless the session
// is GNOME, the input-source settings schema is installed and it lists sources. Safe
// from any thread.
struct GnomeInputSource {
    InputSourceEntry source;
    std::optional<std::string> language;
};
std::optional<GnomeInputSource> currentGnomeInputSource();

class KeyboardLanguageWatch {
  public:
    virtual ~KeyboardLanguageWatch() = default;
    // The current layout's language, or none.
    virtual std::optional<std::string> currentLanguage() = 0;
    // Called on the GLib main loop on every change of layout or group.
    virtual void onChange(std::function<void(std::optional<std::string>)> callback) = 0;
};

// The X11 watch on the display named by DISPLAY; null without an X display.
std::unique_ptr<KeyboardLanguageWatch> openX11KeyboardLanguageWatch();

// The watch the shell uses: GNOME's input-source settings while they list sources,
// XKB otherwise. It announces a change of GNOME's current source, and XKB group
// changes while XKB gives the answer. Call on the thread whose GLib main context
// runs the callbacks. Null when neither an X display nor GNOME's settings exist.
std::unique_ptr<KeyboardLanguageWatch> openKeyboardLanguageWatch();

}  // namespace kestro::native
