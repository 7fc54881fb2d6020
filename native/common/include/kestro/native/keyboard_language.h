// The language of a keyboard input source, as a two-letter code: what an XKB layout
// name, an XKB group of the keyboard rules or a GNOME input-source entry means, with
// no display or settings store involved (those are read in platform/x11 and
// platform/gnome). The language of a layout comes from the system's layout registry
// (xkb-data) and ISO 639 tables (iso-codes).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// The current source's language and every change of it (platform/keyboard_language_watch.h
// opens the one a session has).
class KeyboardLanguageWatch {
  public:
    virtual ~KeyboardLanguageWatch() = default;
    // The current layout's language, or none.
    virtual std::optional<std::string> currentLanguage() = 0;
    // Called on the GLib main loop on every change of layout or group.
    virtual void onChange(std::function<void(std::optional<std::string>)> callback) = 0;
};

}  // namespace kestro::native
