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

// Without leading and trailing whitespace and line breaks (Unicode white space).
std::string trimmed(std::string_view text);

// Number of Unicode characters (code points) of a UTF-8 text, and its first `count`
// characters; invalid bytes are repaired first.
std::size_t characterCount(std::string_view utf8);
std::string firstCharacters(std::string_view utf8, std::size_t count);

// Words separated by single spaces, line feeds or tabs; empty pieces do not count.
std::size_t wordCount(std::string_view text);

}  // namespace kestro::overlay
