// The language of the current keyboard layout, as a two-letter code, and a watch
// that reports every change of layout. On X11 the layout comes from XKB (the
// active group and the layout names of the keyboard rules); the language of a
// layout comes from the system's layout registry (xkb-data) and ISO 639 tables
// (iso-codes).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace kestro::native
