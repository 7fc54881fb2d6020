/*
 * Checks how a keyboard layout or a GNOME input source is turned into a language. Raw tags are
 * cleaned, the active XKB group is split into layout and variant, and a table built from the XKB
 * registry and an ISO 639 list maps these to two-letter codes; input sources are looked up with
 * the help of the same table. Some tests read the tables installed on the machine, others write
 * small files of their own to feed in broken data.
 */
#include "kestro/native/keyboard_language.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using kestro::native::LayoutLanguages;
using kestro::native::layoutOfGroup;
using kestro::native::sanitizeLanguageTag;

TEST(KeyboardLanguage, TagsAreSanitised) {
    // The rows fix the rules: spaces are trimmed at the ends but refused inside, an underscore
    // becomes a hyphen, case is kept, the first character must be an ASCII letter, and 35
    // characters are still accepted while 36 are not.
    struct Case {
        const char* in;
        const char* out;  // null: none
    } cases[] = {
        {"en", "en"},
        {"pt_BR", "pt-BR"},
        {"  zh-Hant \n", "zh-Hant"},
        {"EN", "EN"},
        {"", nullptr},
        {"   ", nullptr},
        {"1en", nullptr},
        {"-en", nullptr},
        {"en.US", nullptr},
        {"en US", nullptr},
        {"\xc3\xa9n", nullptr},                                                          // non-ASCII letter
        {"abcdefghijklmnopqrstuvwxyzabcdefghi", "abcdefghijklmnopqrstuvwxyzabcdefghi"},  // 35
        {"abcdefghijklmnopqrstuvwxyzabcdefghij", nullptr},                               // 36
    };
    for (const auto& c : cases) {
        auto got = sanitizeLanguageTag(c.in);
        if (c.out) {
            ASSERT_TRUE(got.has_value()) << c.in;
            EXPECT_EQ(*got, c.out);
        } else {
            EXPECT_FALSE(got.has_value()) << c.in << " -> " << *got;
        }
    }
}

TEST(KeyboardLanguage, LayoutsMapToTwoLetterCodes) {
    const LayoutLanguages& table = LayoutLanguages::system();
    // The table comes from files installed on the machine. Without them it would be empty and row
    // after row below would fail, so the test stops here with a clearer message.
    ASSERT_GT(table.size(), 50u) << "the layout registry or the ISO 639 table was not read";
    struct Case {
        const char* layout;
        const char* variant;
        const char* language;  // null: unknown
    } cases[] = {
        {"us", "", "en"},
        {"gb", "", "en"},
        {"ru", "", "ru"},
        {"ua", "", "uk"},
        {"de", "", "de"},
        {"fr", "", "fr"},
        {"es", "", "es"},
        {"cn", "", "zh"},
        {"jp", "", "ja"},
        {"br", "", "pt"},
        {"ca", "fr-dvorak", "fr"},
        {"us", "no-such-variant", "en"},
        {"no-such-layout", "", nullptr},
    };
    for (const auto& c : cases) {
        // The layout name is not the language: ua gives uk and jp gives ja. A variant's own
        // language goes before the layout's, so ca with fr-dvorak gives fr.
        auto got = table.languageOf(c.layout, c.variant);
        if (c.language) {
            ASSERT_TRUE(got.has_value()) << c.layout << "(" << c.variant << ")";
            EXPECT_EQ(*got, c.language) << c.layout << "(" << c.variant << ")";
            EXPECT_EQ(got->size(), 2u);
        } else {
            EXPECT_FALSE(got.has_value()) << c.layout;
        }
    }
}

TEST(KeyboardLanguage, TheActiveGroupPicksItsLayout) {
    // Groups count from 0, and both lists are split at commas by position: in ",phonetic" the
    // first variant is empty, so group 1 gets ru with phonetic.
    auto second = layoutOfGroup("us,ru", ",phonetic", 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->layout, "ru");
    EXPECT_EQ(second->variant, "phonetic");
    // The variant list may be shorter than the layout list; what is absent counts as empty.
    auto first = layoutOfGroup("us,ru", "", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->layout, "us");
    EXPECT_EQ(first->variant, "");
    EXPECT_FALSE(layoutOfGroup("us", "", 1));
    EXPECT_FALSE(layoutOfGroup("", "", 0));
}

TEST(KeyboardLanguage, MissingRegistryFilesGiveAnEmptyTable) {
    auto table = LayoutLanguages::fromFiles("/nonexistent/evdev.xml", "/nonexistent/iso.json");
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.languageOf("us"));
}

namespace {

// A file that lives as long as the test.
struct TempFile {
    explicit TempFile(const std::string& content) {
        // mkstemp replaces the X characters in place, so the template has to be a writable array
        // and path is taken from it afterwards.
        char name[] = "/tmp/kestro-layouts.XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before a test opens the path.
        std::ofstream(path, std::ios::binary) << content;
        close(fd);
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

// German carries ger here, while the ISO rows below list it as deu with ger as the bibliographic
// code, so de resolves when that second code is matched too.
constexpr const char* kRegistry = R"(<?xml version="1.0"?>
<xkbConfigRegistry><layoutList>
  <layout><configItem><name>us</name><languageList><iso639Id>eng</iso639Id></languageList></configItem></layout>
  <layout><configItem><name>de</name><languageList><iso639Id>ger</iso639Id></languageList></configItem></layout>
  <layout><configItem><name>ru</name><languageList><iso639Id>rus</iso639Id></languageList></configItem></layout>
</layoutList></xkbConfigRegistry>)";

}  // namespace

TEST(KeyboardLanguage, ISOTableEntriesWithoutStringCodesAreSkipped) {
    TempFile registry(kRegistry);
    // The two broken eng rows come before the good one: they must not claim the code, or us would
    // find no language. The row meant for ru has an array and a number as codes, so nothing
    // matches rus.
    TempFile iso(R"({"639-2": [
        {"alpha_3": "eng", "alpha_2": 1},
        {"alpha_3": "eng", "alpha_2": null},
        {"alpha_3": "deu", "bibliographic": "ger", "alpha_2": "de"},
        {"alpha_3": ["rus"], "bibliographic": 7, "alpha_2": "ru"},
        "not an entry",
        {"alpha_3": "eng", "alpha_2": "en"}
    ]})");
    auto table = LayoutLanguages::fromFiles(registry.path, iso.path);
    EXPECT_EQ(table.languageOf("us"), std::optional<std::string>("en"));
    EXPECT_EQ(table.languageOf("de"), std::optional<std::string>("de"));
    EXPECT_FALSE(table.languageOf("ru")) << "its codes are not strings";
}

TEST(KeyboardLanguage, AHostileISOTableGivesAnEmptyTable) {
    TempFile registry(kRegistry);
    // An object where a list is expected, a list where an object is expected, and arrays nested
    // 100000 deep.
    for (const std::string& content :
         {std::string(R"({"639-2": {"alpha_2": "en"}})"), std::string("[]"),
          std::string(R"({"639-2": )") + std::string(100000, '[') + std::string(100000, ']') + "}"}) {
        SCOPED_TRACE(content.substr(0, 40));
        TempFile iso(content);
        // The registry is valid and has three layouts, yet none is counted, because no code finds
        // a language.
        EXPECT_EQ(LayoutLanguages::fromFiles(registry.path, iso.path).size(), 0u);
    }
}

namespace {

using kestro::native::InputSourceEntry;

const char* orNone(const std::optional<std::string>& value) { return value ? value->c_str() : "(none)"; }

}  // namespace

TEST(KeyboardLanguage, InputSourcesMapToTwoLetterCodes) {
    const LayoutLanguages& layouts = LayoutLanguages::system();
    ASSERT_GT(layouts.size(), 50u);
    // An xkb id is a layout, optionally followed by + and a variant: ua+ has an empty variant and
    // gives uk, while +intl has no layout and gives none. An ibus id names an engine; in the m17n:
    // and xkb: families the language comes from inside the name, so m17n:ZH:pinyin gives zh and
    // xkb:ua:phonetic:ukr gives uk.
    struct Case {
        const char* type;
        const char* id;
        const char* language;  // null: none
    } cases[] = {
        {"xkb", "us", "en"},
        {"xkb", "ru+phonetic", "ru"},
        {"xkb", "ca+fr-dvorak", "fr"},        // the variant's own language
        {"xkb", "us+no-such-variant", "en"},  // falls back to the layout
        {"xkb", "ua+", "uk"},
        {"xkb", "no-such-layout", nullptr},
        {"xkb", "", nullptr},
        {"xkb", "+intl", nullptr},
        {"ibus", "libpinyin", "zh"},
        {"ibus", "pinyin", "zh"},
        {"ibus", "rime", "zh"},
        {"ibus", "anthy", "ja"},
        {"ibus", "mozc-jp", "ja"},
        {"ibus", "kkc", "ja"},
        {"ibus", "hangul", "ko"},
        {"ibus", "Unikey", "vi"},      // engine names are matched regardless of case
        {"ibus", "Bamboo::Us", "vi"},  // an engine family's member
        {"ibus", "m17n:hi:inscript2", "hi"},
        {"ibus", "m17n:ZH:pinyin", "zh"},
        {"ibus", "m17n:t:latn-pre", nullptr},     // m17n's language-neutral methods
        {"ibus", "m17n:sat:inscript2", nullptr},  // a three-letter code is not a two-letter code
        {"ibus", "m17n:hi", nullptr},
        {"ibus", "xkb:us::eng", "en"},
        {"ibus", "xkb:ua:phonetic:ukr", "uk"},
        {"ibus", "typing-booster", nullptr},
        {"ibus", "table:wubi-jidian86", nullptr},
        {"ibus", "no-such-engine", nullptr},
        {"ibus", "", nullptr},
        {"other", "us", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) {
        auto got = kestro::native::languageOfInputSource({c.type, c.id}, layouts);
        if (c.language) {
            EXPECT_EQ(got, std::optional<std::string>(c.language))
                << c.type << " " << c.id << " -> " << orNone(got);
        } else {
            EXPECT_FALSE(got.has_value()) << c.type << " " << c.id << " -> " << orNone(got);
        }
    }
}

TEST(KeyboardLanguage, GnomesCurrentSourceIsTheMostRecentlyUsedOne) {
    const InputSourceEntry us{"xkb", "us"}, ru{"xkb", "ru+phonetic"}, pinyin{"ibus", "libpinyin"},
        gone{"xkb", "de"};
    const std::vector<InputSourceEntry> three{us, ru, pinyin};
    struct Case {
        const char* name;
        std::vector<InputSourceEntry> sources, mru;
        std::optional<std::uint32_t> current;
        std::optional<InputSourceEntry> expected;
    } cases[] = {
        {"most recently used first", three, {pinyin, us, ru}, 0u, pinyin},
        {"used sources that are gone are skipped", three, {gone, ru, us}, 0u, ru},
        {"no recent use: the current index", three, {}, 1u, ru},
        {"no recent use that is still configured: the current index", three, {gone}, 2u, pinyin},
        {"an index out of range: the first source", three, {}, 3u, us},
        {"no index: the first source", three, {}, std::nullopt, us},
        {"no sources: none, whatever was used", {}, {pinyin}, 0u, std::nullopt},
        {"nothing at all", {}, {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The first used source that is still configured wins, so {gone, ru, us} gives ru. With
        // none left the index decides: 2 is pinyin, the third entry, and 3 is past the end, so the
        // first source, us, is taken.
        auto got = kestro::native::selectCurrentInputSource(c.sources, c.mru, c.current);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << (got ? got->type + " " + got->id : "(none)");
    }
}

TEST(KeyboardLanguage, GnomeSessionsAreRecognised) {
    // The value is a colon-separated list as in XDG_CURRENT_DESKTOP, where one matching entry is
    // enough and case does not count; null stands for an unset variable.
    struct Case {
        const char* desktop;
        bool gnome;
    } cases[] = {
        {"GNOME", true}, {"ubuntu:GNOME", true}, {"GNOME-Flashback:GNOME", true},
        {"gnome", true}, {"KDE", false},         {"X-Cinnamon", false},
        {"", false},     {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestro::native::isGnomeDesktop(c.desktop), c.gnome) << (c.desktop ? c.desktop : "(unset)");
    }
}
