// The nesting bound on JSON read from outside the program.
#include "kestro/native/json.h"

#include <gtest/gtest.h>

#include <string>

using kestro::native::jsonNestsDeeperThan;
using kestro::native::parseJson;

namespace {

std::string arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(JsonDepth, CountsOnlyBracketsOutsideStrings) {
    // The limit itself is still allowed: 64 nested arrays pass a limit of 64 and 65 do not.
    // Objects count like arrays, so {"a":{"b":[1]}} is three levels deep.
    struct Case {
        std::string text;
        int limit;
        bool deeper;
    } cases[] = {
        {arrays(64), 64, false},
        {arrays(65), 64, true},
        {R"({"a":{"b":[1]}})", 3, false},
        {R"({"a":{"b":[1]}})", 2, true},
        {R"(["[[[[", "{{{{"])", 1, false},
        {R"(["\"[[[", "\\", [ ]])", 2, false},  // an escaped quote does not end the string
        {R"(["\\"])", 1, false},                // an escaped backslash does
        {"", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonNestsDeeperThan(c.text, c.limit), c.deeper) << c.text << " limit " << c.limit;
    }
}

TEST(JsonDepth, DeeperInputIsAParseError) {
    EXPECT_TRUE(parseJson(arrays(100000)).is_discarded());
    EXPECT_TRUE(parseJson(R"({"a":)" + arrays(65) + "}").is_discarded());
    // The object is a level of its own: 63 arrays inside it make 64, which parses, while the 65
    // above make 66.
    const auto atTheLimit = parseJson(R"({"a":)" + arrays(63) + "}");
    ASSERT_FALSE(atTheLimit.is_discarded());
    // Two braces, four characters for "a": and 63 bracket pairs: nothing was cut off.
    EXPECT_EQ(atTheLimit.dump().size(), 2u + 4u + 126u);
    EXPECT_TRUE(parseJson("{").is_discarded());
}
