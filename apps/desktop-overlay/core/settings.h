// The overlay's preferences, typed, over a PreferencesStore.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "preferences.h"

namespace kestro::overlay {

struct Language {
    std::string_view code;
    std::string_view name;
};

// Languages the overlay translates between, in menu order.
inline constexpr std::array<Language, 14> kTranslateLanguages{{
    {"en", "English"},
    {"es", "Spanish"},
    {"ru", "Russian"},
    {"uk", "Ukrainian"},
    {"zh", "Chinese"},
    {"fr", "French"},
    {"de", "German"},
    {"it", "Italian"},
    {"tr", "Turkish"},
    {"el", "Greek"},
    {"pl", "Polish"},
    {"cs", "Czech"},
    {"hr", "Croatian"},
    {"ro", "Romanian"},
}};

bool isSupportedLanguage(std::string_view code);

namespace keys {
inline constexpr const char* targetLanguage = "kestro.overlay.targetLanguage";
inline constexpr const char* sourceLanguage = "kestro.overlay.sourceLanguage";
inline constexpr const char* readingLanguage = "kestro.overlay.readingLanguage";
inline constexpr const char* paraphraseMode = "kestro.overlay.paraphraseMode";
inline constexpr const char* qualityTier = "kestro.overlay.qualityTier";
inline constexpr const char* applyImmediately = "kestro.overlay.applyImmediately";
inline constexpr const char* autoSaveVocab = "kestro.overlay.autoSaveVocab";
inline constexpr const char* accountEmail = "kestro.overlay.account.email";
inline constexpr const char* accountPlan = "kestro.overlay.account.plan";
inline constexpr const char* accountTrialEndsAt = "kestro.overlay.account.trialEndsAt";
}  // namespace keys

class Settings {
  public:
    explicit Settings(PreferencesStore& store) : store_(store) {}

    std::string targetLanguage() const { return text(keys::targetLanguage).value_or("en"); }
    std::string sourceLanguage() const { return text(keys::sourceLanguage).value_or(""); }
    std::string readingLanguage() const { return text(keys::readingLanguage).value_or("ru"); }
    std::string paraphraseMode() const { return text(keys::paraphraseMode).value_or("formal"); }
    std::string qualityTier() const { return text(keys::qualityTier).value_or(""); }
    bool applyImmediately() const { return flag(keys::applyImmediately); }
    bool autoSaveVocab() const { return flag(keys::autoSaveVocab); }
    std::optional<std::string> accountEmail() const { return text(keys::accountEmail); }
    std::optional<std::string> accountPlan() const { return text(keys::accountPlan); }
    std::optional<std::string> accountTrialEndsAt() const { return text(keys::accountTrialEndsAt); }

    void setText(const char* key, const std::string& value) { store_.set(key, value); }
    void setFlag(const char* key, bool value) { store_.set(key, value); }

    // At launch: languages that the overlay no longer offers fall back to the defaults.
    void resetUnsupportedLanguages();
    void cacheAccount(const std::optional<std::string>& email, const std::optional<std::string>& plan,
                      const std::optional<std::string>& trialEndsAt);
    void clearAccount();

  private:
    // A value of another kind than the key's counts as absent.
    std::optional<std::string> text(const char* key) const;
    bool flag(const char* key) const;

    PreferencesStore& store_;
};

// What a plan allows and how it is called (plans "free", "spark", "pro", "max").
namespace PlanInfo {
// Tiers the plan may use: pro and max all three, spark "fluent" and "smart", any
// other plan "fluent".
std::vector<std::string> allowedTiers(const std::optional<std::string>& plan);
bool allowsTier(const std::optional<std::string>& plan, std::string_view tier);
// "Pro", "Max", "Rurov" (spark), otherwise "Free".
std::string planName(const std::optional<std::string>& plan);
// The highest tier the plan allows.
std::string highestTier(const std::optional<std::string>& plan);
// The `tier` to send: the stored tier when it is set and allowed for the plan.
std::optional<std::string> tierToSend(const std::string& storedTier, const std::optional<std::string>& plan);
// "Fluent", "Smart", "Native", "Auto" for "", else the text capitalised.
std::string tierLabel(std::string_view tier);
}  // namespace PlanInfo

}  // namespace kestro::overlay
