// Reading JSON that comes from outside the program (a preferences file, a server's
// answer, a message of the page) with a bound on nesting. nlohmann's parser is not
// recursive, but copying and writing a value are: a document nested 100,000 levels
// deep parses fine and then overflows the stack at its first copy. Deeper input is
// therefore refused as a parse error before it is parsed.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace kestro::native {

// Far above anything a real document of ours nests.
inline constexpr int kMaxJsonDepth = 64;

// True when arrays and objects in `text` nest deeper than `maxDepth` levels. Only
// brackets outside strings count, so this holds for any valid JSON text.
inline bool jsonNestsDeeperThan(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The parsed value, or a discarded value (is_discarded()) when `text` is not JSON or
// nests deeper than `maxDepth`.
template <class JsonType = nlohmann::json>
JsonType parseJson(std::string_view text, int maxDepth = kMaxJsonDepth) {
    if (jsonNestsDeeperThan(text, maxDepth)) return JsonType(JsonType::value_t::discarded);
    return JsonType::parse(text, nullptr, false);
}

}  // namespace kestro::native
