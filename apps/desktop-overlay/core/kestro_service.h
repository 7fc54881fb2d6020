// The overlay's writing services: translate, paraphrase, grammar, vocabulary and
// checkout calls with their input limits, request typing, client hint and
// quality-tier filtering.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_client.h"
#include "settings.h"

namespace kestro::overlay {

inline constexpr std::size_t kTranslateLimit = 2000;
inline constexpr std::size_t kParaphraseLimit = 5000;
inline constexpr std::size_t kVocabLimit = 1000;
inline constexpr std::size_t kGrammarLimit = 50000;
inline constexpr std::string_view kClientHintSurface = "desktop_overlay_macos";

// The keyboard layout in use: an identifier (an XKB layout such as "ru" or "us(intl)")
// and the languages it is known to write.
struct InputSource {
    std::string id;
    std::vector<std::string> languages;
};
using InputSourceProvider = std::function<std::optional<InputSource>()>;

// Two- or three-letter language code of an input source; nothing when unknown.
std::optional<std::string> languageCodeForInputSource(const InputSource& source);

// "word", "phrase" or "sentence", as the translate call types its text.
std::string requestType(std::string_view text);

// Applies the first replacement of every match, from the end of the text backwards,
// with offsets in UTF-16 code units. A match outside the text, or one whose edges
// would split a surrogate pair, is skipped; the result is always valid UTF-8.
std::string applyMatches(std::string_view text, const std::vector<GrammarMatch>& matches);

class KestroService {
  public:
    KestroService(KestroAPIClient& api, Settings& settings, InputSourceProvider keyboard = {});

    Result<std::string> translate(std::string_view text, const std::string& target);
    Result<std::string> paraphrase(std::string_view text);
    Result<GrammarData> grammar(std::string_view text,
                                const std::optional<std::string>& language = std::nullopt);
    // Id of the saved entry.
    Result<std::string> saveVocab(std::string_view text, const std::optional<std::string>& translation);
    Result<std::string> checkoutURL(const std::string& plan);

    std::optional<std::string> currentLanguageCode() const;

  private:
    std::optional<std::string> tier() const;

    KestroAPIClient& api_;
    Settings& settings_;
    InputSourceProvider keyboard_;
};

// A random version-4 UUID in canonical upper-case form.
std::string newUpperCaseUuid();

}  // namespace kestro::overlay
