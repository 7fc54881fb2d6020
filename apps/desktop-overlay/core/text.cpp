#include "text.h"

#include <glib.h>

#include <memory>

#include "kestro/native/glib_ptr.h"

namespace kestro::overlay {
namespace {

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
    return std::u16string(reinterpret_cast<const char16_t*>(units.get()), static_cast<std::size_t>(written));
}

std::string toUtf8(const std::u16string& utf16) {
    glong written = 0;
    native::GCharPtr bytes(g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(utf16.data()),
                                           static_cast<glong>(utf16.size()), nullptr, &written, nullptr));
    if (!bytes) return {};
    return std::string(bytes.get(), static_cast<std::size_t>(written));
}

std::size_t utf16Length(std::string_view utf8) { return toUtf16(utf8).size(); }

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
