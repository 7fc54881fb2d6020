/*
 * Measures, converts and cuts UTF-8 text with GLib. Functions that step through characters first
 * pass their input through makeValid, because GLib's stepping and conversion calls expect valid
 * UTF-8. Word counting looks at bytes alone and needs no repair.
 */
#include "text.h"

#include <glib.h>

#include <memory>

#include "kestro/native/glib_ptr.h"

namespace kestro::overlay {
namespace {

// Valid text is copied unchanged; otherwise GLib returns a new string with U+FFFD in place of bad
// bytes, which the smart pointer frees.
std::string makeValid(std::string_view utf8) {
    if (g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) return std::string(utf8);
    native::GCharPtr fixed(g_utf8_make_valid(utf8.data(), static_cast<gssize>(utf8.size())));
    return fixed.get();
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
    const std::string valid = makeValid(utf8);
    glong written = 0;
    native::GMallocPtr<gunichar2> units(
        g_utf8_to_utf16(valid.data(), static_cast<glong>(valid.size()), nullptr, &written, nullptr));
    if (!units) return {};
    // The unit count comes from the conversion, so the terminating zero unit is left out.
    return std::u16string(reinterpret_cast<const char16_t*>(units.get()), static_cast<std::size_t>(written));
}

std::string toUtf8(const std::u16string& utf16) {
    glong written = 0;
    native::GCharPtr bytes(g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(utf16.data()),
                                           static_cast<glong>(utf16.size()), nullptr, &written, nullptr));
    if (!bytes) return {};
    return std::string(bytes.get(), static_cast<std::size_t>(written));
}

// A character beyond U+FFFF takes two units: "a" plus one emoji from that range measures 3 here,
// but 2 in characterCount.
std::size_t utf16Length(std::string_view utf8) { return toUtf16(utf8).size(); }

std::string trimmed(std::string_view text) {
    const std::string valid = makeValid(text);
    const char* begin = valid.data();
    const char* end = valid.data() + valid.size();
    while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
    // Steps back a whole character at a time, since the last byte may be the tail of a multi-byte
    // space. For all-blank text the first loop has already moved begin to end, so this one doesn't
    // run and the result is empty.
    while (end > begin) {
        const char* last = g_utf8_find_prev_char(begin, end);
        if (!last || !g_unichar_isspace(g_utf8_get_char(last))) break;
        end = last;
    }
    return std::string(begin, end);
}

std::size_t characterCount(std::string_view utf8) {
    const std::string valid = makeValid(utf8);
    return static_cast<std::size_t>(g_utf8_strlen(valid.data(), static_cast<gssize>(valid.size())));
}

std::string firstCharacters(std::string_view utf8, std::size_t count) {
    const std::string valid = makeValid(utf8);
    const char* p = valid.data();
    const char* end = valid.data() + valid.size();
    // Stops at the end of the text when count is larger than its length, and never cuts inside a
    // multi-byte character.
    for (std::size_t i = 0; i < count && p < end; ++i) p = g_utf8_next_char(p);
    return std::string(valid.data(), p);
}

// Counts the changes from separator to word, so "a  b" with two spaces gives 2. The separators are
// ASCII and can't occur inside a multi-byte UTF-8 character.
std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (char c : text) {
        const bool separator = c == ' ' || c == '\n' || c == '\t';
        if (!separator && !inWord) ++count;
        inWord = !separator;
    }
    return count;
}

}  // namespace kestro::overlay
