#include "kestro/native/keyboard_language.h"

#include <gtest/gtest.h>

using kestro::native::LayoutLanguages;
using kestro::native::layoutOfGroup;
using kestro::native::sanitizeLanguageTag;

TEST(KeyboardLanguage, TagsAreSanitised) {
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
      {"\xc3\xa9n", nullptr},  // non-ASCII letter
      {"abcdefghijklmnopqrstuvwxyzabcdefghi", "abcdefghijklmnopqrstuvwxyzabcdefghi"},  // 35
      {"abcdefghijklmnopqrstuvwxyzabcdefghij", nullptr},                              // 36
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
  ASSERT_GT(table.size(), 50u) << "the layout registry or the ISO 639 table was not read";
  struct Case {
    const char* layout;
    const char* variant;
    const char* language;  // null: unknown
  } cases[] = {
      {"us", "", "en"},   {"gb", "", "en"},      {"ru", "", "ru"},     {"ua", "", "uk"},
      {"de", "", "de"},   {"fr", "", "fr"},      {"es", "", "es"},     {"cn", "", "zh"},
      {"jp", "", "ja"},   {"br", "", "pt"},      {"ca", "fr-dvorak", "fr"}, {"us", "no-such-variant", "en"},
      {"no-such-layout", "", nullptr},
  };
  for (const auto& c : cases) {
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
  auto second = layoutOfGroup("us,ru", ",phonetic", 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->layout, "ru");
  EXPECT_EQ(second->variant, "phonetic");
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
