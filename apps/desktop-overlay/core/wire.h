// The records the overlay exchanges with the server, with strict decoding: a
// required field that is missing or of the wrong type fails, an optional field may
// be absent or null, unknown keys are ignored. Optional request fields are omitted
// when unset.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestro::overlay {

using Json = nlohmann::json;

// Thrown by decode<T>; the API client turns it into a DecodingError.
class DecodeFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Every record here is a plain value with no checks of its own, so a bad answer is caught in
// decode and nowhere in these types.
struct OverlayExchangeRequest {
    std::string code;
};
struct OverlayRefreshRequest {
    std::string refreshToken;
};
// An answer without accessToken fails to decode. One without refreshToken or expiresIn succeeds,
// so callers have to handle both being unset.
struct OverlayTokens {
    std::string accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::int64_t> expiresIn;
};
// With every field optional, even an empty JSON object decodes. Success therefore doesn't prove
// that an account id is present.
struct MeResponse {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> plan;
    std::optional<std::string> trialEndsAt;
};
struct QuotaFeatureUsage {
    // The initial 0 only keeps a record built by hand from holding an indeterminate value. In an
    // answer, a missing count is a decode failure, not 0.
    std::int64_t used = 0;
    // An explicit null reads the same as absent, while 0 is a real limit of nothing; test
    // has_value(), not the number.
    std::optional<std::int64_t> limit;  // absent = unlimited
    std::string unit;
};
struct QuotaOverview {
    std::optional<std::string> plan;
    std::optional<std::string> resetAt;
    // Iteration follows the sorted keys, not the order in the server's answer.
    std::map<std::string, QuotaFeatureUsage> features;
    // Three states: unset, false and true. Testing the optional itself only tells whether the
    // server sent it.
    std::optional<bool> meteringSuspended;
};
struct CheckoutRequest {
    std::string plan;
    std::string clientRequestKey;
};
struct CheckoutResponse {
    std::string checkoutUrl;
    std::optional<std::string> checkoutId;
    std::optional<std::string> plan;
};
// An answer may carry neither field and still decode, so url has to be tested before it is used.
struct BillingPortalResponse {
    std::optional<std::string> url;
    std::optional<std::string> message;
};
struct ClientHint {
    std::optional<std::string> keyboard_language;
    std::string surface;
};
struct TranslateRequest {
    std::string text;
    std::string target_language;
    std::optional<std::string> source_language;
    std::string request_type;
    std::optional<std::int64_t> variants;
    std::optional<std::string> tier;
    std::optional<ClientHint> client_hint;
};
struct TranslateVariant {
    std::string text;
    std::optional<double> confidence;
};
struct TranslateData {
    std::vector<TranslateVariant> variants;
    // Unset and an empty list are different answers. The list above is required either way, even
    // when this one is filled.
    std::optional<std::vector<TranslateVariant>> translations;
    std::optional<std::string> detected_language;
    std::optional<std::string> source_text;
};
struct ParaphraseRequest {
    std::string text;
    std::string mode;
    std::optional<std::int64_t> variants_count;
    std::optional<std::string> tier;
};
struct ParaphraseVariant {
    std::string text;
    std::optional<std::int64_t> changes_count;
};
struct ParaphraseData {
    std::vector<ParaphraseVariant> variants;
};
struct GrammarRequest {
    std::string text;
    std::optional<std::string> language;
};
struct GrammarMatch {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::optional<std::string> message;
    // Required, but it may be empty: a match can be reported with nothing to replace it by.
    std::vector<std::string> replacements;
};
struct GrammarStats {
    std::optional<std::int64_t> errors;
    std::optional<std::int64_t> warnings;
    std::optional<std::int64_t> suggestions;
};
struct GrammarData {
    std::vector<GrammarMatch> matches;
    std::optional<GrammarStats> stats;
};
struct VocabSaveRequest {
    std::string sourceText;
    std::string sourceLang;
    std::string targetLang;
    std::optional<std::string> translation;
    std::optional<std::string> origin;
    std::optional<std::string> mode;
};
// Only id is needed for a save to decode.
struct VocabSaveData {
    std::string id;
    std::optional<std::string> sourceText;
    std::optional<std::string> primaryTranslation;
};

// Request bodies.
Json encode(const OverlayExchangeRequest&);
Json encode(const OverlayRefreshRequest&);
Json encode(const CheckoutRequest&);
Json encode(const ClientHint&);
Json encode(const TranslateRequest&);
Json encode(const ParaphraseRequest&);
Json encode(const GrammarRequest&);
Json encode(const VocabSaveRequest&);

// Answer records; throw DecodeFailure naming the offending field.
template <typename T>
T decode(const Json& value);

}  // namespace kestro::overlay
