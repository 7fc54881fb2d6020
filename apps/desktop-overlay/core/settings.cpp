/*
 * Typed access to the stored preferences, and the rules that tie a plan to quality tiers. Reads go
 * through text and flag, which treat a value of the wrong kind as absent, so the getters fall back
 * to their defaults. The account fields are cached and cleared together. The plan functions hold
 * no state and build on allowedTiers, whose order from lowest to highest they share.
 */
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kestro::overlay {

bool isSupportedLanguage(std::string_view code) {
    return std::any_of(kTranslateLanguages.begin(), kTranslateLanguages.end(),
                       [&](const Language& l) { return l.code == code; });
}

std::optional<std::string> Settings::text(const char* key) const {
    const auto value = store_.get(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// False when the key is absent, holds another kind, or holds false; callers can't tell these
// apart.
bool Settings::flag(const char* key) const {
    const auto value = store_.get(key);
    return value && value->is_boolean() && value->get<bool>();
}

void Settings::resetUnsupportedLanguages() {
    // A stored value of the wrong kind (say, a number from a hand edit) is reset too.
    const auto stored = [this](const char* key) -> std::optional<std::string> {
        const auto value = store_.get(key);
        if (!value) return std::nullopt;
        // The marker "?" is no language code in the table, so a value of the wrong kind fails the
        // check below and is overwritten, while an absent key stays absent.
        return value->is_string() ? value->get<std::string>() : std::string("?");
    };
    if (const auto target = stored(keys::targetLanguage); target && !isSupportedLanguage(*target)) {
        store_.set(keys::targetLanguage, "en");
    }
    if (const auto reading = stored(keys::readingLanguage); reading && !isSupportedLanguage(*reading)) {
        store_.set(keys::readingLanguage, "ru");
    }
    // An empty source language is left as it is, unlike an empty target or reading language, which
    // would be reset.
    if (const auto source = stored(keys::sourceLanguage);
        source && !source->empty() && !isSupportedLanguage(*source)) {
        store_.set(keys::sourceLanguage, "");
    }
}

void Settings::cacheAccount(const std::optional<std::string>& email, const std::optional<std::string>& plan,
                            const std::optional<std::string>& trialEndsAt) {
    const auto put = [this](const char* key, const std::optional<std::string>& v) {
        if (v) {
            store_.set(key, *v);
        } else {
            // Removing the key keeps a previous account's value from outliving a sign-in that
            // lacks it: with no plan given, planName then yields "Free".
            store_.remove(key);
        }
    };
    put(keys::accountEmail, email);
    put(keys::accountPlan, plan);
    put(keys::accountTrialEndsAt, trialEndsAt);
}

void Settings::clearAccount() {
    store_.remove(keys::accountEmail);
    store_.remove(keys::accountPlan);
    store_.remove(keys::accountTrialEndsAt);
}

namespace PlanInfo {

// An absent plan equals none of the names and gets "fluent". The list must never be empty and must
// end with the best tier, since highestTier takes its last element.
std::vector<std::string> allowedTiers(const std::optional<std::string>& plan) {
    if (plan == "pro" || plan == "max") return {"fluent", "smart", "native"};
    if (plan == "spark") return {"fluent", "smart"};
    return {"fluent"};
}

bool allowsTier(const std::optional<std::string>& plan, std::string_view tier) {
    const auto tiers = allowedTiers(plan);
    return std::find(tiers.begin(), tiers.end(), tier) != tiers.end();
}

std::string planName(const std::optional<std::string>& plan) {
    if (plan == "pro") return "Pro";
    if (plan == "max") return "Max";
    if (plan == "spark") return "Rurov";
    return "Free";
}

std::string highestTier(const std::optional<std::string>& plan) { return allowedTiers(plan).back(); }

// A stored "native" under plan "spark" gives nothing, so a tier kept from a higher plan is not
// sent after a downgrade.
std::optional<std::string> tierToSend(const std::string& storedTier, const std::optional<std::string>& plan) {
    if (storedTier.empty() || !allowsTier(plan, storedTier)) return std::nullopt;
    return storedTier;
}

std::string tierLabel(std::string_view tier) {
    if (tier == "fluent") return "Fluent";
    if (tier == "smart") return "Smart";
    if (tier == "native") return "Native";
    if (tier.empty()) return "Auto";
    // Each word capitalised, the rest in lower case.
    std::string out(tier);
    bool wordStart = true;
    for (char& c : out) {
        // toupper, tolower and isspace are undefined for negative char values, hence the unsigned
        // copy. It also keeps the original character for the word test: "very FAST" becomes "Very
        // Fast".
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = std::isspace(u) != 0;
    }
    return out;
}

}  // namespace PlanInfo

}  // namespace kestro::overlay
