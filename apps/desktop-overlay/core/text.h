// Text measured the way the server measures it: UTF-16 code units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestro::overlay {

// Length of a UTF-8 text in UTF-16 code units (invalid bytes count as U+FFFD).
std::size_t utf16Length(std::string_view utf8);

// Converts between UTF-8 and UTF-16; invalid input is repaired with U+FFFD first.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(const std::u16string& utf16);

// Words separated by single spaces, line feeds or tabs; empty pieces do not count.
std::size_t wordCount(std::string_view text);

}  // namespace kestro::overlay
