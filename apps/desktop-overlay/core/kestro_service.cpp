/*
 * Turns a selection into server calls and reduces each answer to what the overlay needs. The text
 * methods first check the length limit, then build a request from the text and the current
 * settings, send it through the shared API client, and return either the useful part or a failure.
 * API failures are passed on as they came, while an answer without usable text or address becomes
 * an empty-result failure. Grammar matches are applied separately, by a free function that works
 * on UTF-16 text.
 */
#include "kestro_service.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "kestro/native/glib_ptr.h"
#include "text.h"
#include "url.h"

namespace kestro::overlay {
namespace {

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// True when a cut at `at` would separate the two halves of a surrogate pair.
bool splitsPair(const std::u16string& text, std::size_t at) {
    // A cut at either end of the text cannot split anything, and ruling those positions out first
    // keeps both index reads in range.
    return at > 0 && at < text.size() && isHighSurrogate(text[at - 1]) && isLowSurrogate(text[at]);
}

// Returns the first non-empty subtag in lower case: "pt-BR" gives "pt" and "_en" gives "en". A tag
// made only of separators gives an empty string, which the caller's length check rejects.
std::string normalisedLanguage(const std::string& tag) {
    std::string first;
    for (char c : tag) {
        if (c == '-' || c == '_') {
            if (!first.empty()) break;
            continue;
        }
        first += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return first;
}

}  // namespace

std::optional<std::string> languageCodeForInputSource(const InputSource& source) {
    // XKB layouts of the languages the overlay knows; a variant such as "us(intl)" or
    // "ru(phonetic)" counts as its layout.
    static const std::map<std::string, std::string> layouts = {
        {"us", "en"}, {"gb", "en"}, {"ru", "ru"}, {"ua", "uk"},  {"es", "es"}, {"latam", "es"},
        {"fr", "fr"}, {"de", "de"}, {"at", "de"}, {"it", "it"},  {"pl", "pl"}, {"cz", "cs"},
        {"hr", "hr"}, {"tr", "tr"}, {"gr", "el"}, {"ara", "ar"}, {"il", "he"}, {"ro", "ro"},
    };
    // Without a '(' the search yields npos and the whole id is kept; "us(intl)" becomes "us".
    const std::string layout = source.id.substr(0, source.id.find('('));
    if (const auto it = layouts.find(layout); it != layouts.end()) return it->second;
    // The layout table wins over the source's own languages; only the first of those is tried for
    // a layout that is not in the table.
    if (source.languages.empty()) return std::nullopt;
    const std::string code = normalisedLanguage(source.languages.front());
    if (code.size() < 2 || code.size() > 3) return std::nullopt;
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return std::nullopt;
    return code;
}

std::string requestType(std::string_view text) {
    const std::size_t words = wordCount(text);
    if (words < 2) return "word";
    if (words >= 13) return "sentence";
    return text.find_first_of(".!?") != std::string_view::npos ? "sentence" : "phrase";
}

std::string applyMatches(std::string_view text, const std::vector<GrammarMatch>& matches) {
    std::vector<const GrammarMatch*> usable;
    for (const auto& m : matches) {
        if (!m.replacements.empty()) usable.push_back(&m);
    }
    // Later offsets go first, so a replacement of a different length does not shift the ones still
    // to be applied. In "teh catt", the match at 4 is edited before the one at 0. Matches with
    // equal offsets keep their given order.
    std::stable_sort(usable.begin(), usable.end(),
                     [](const GrammarMatch* a, const GrammarMatch* b) { return a->offset > b->offset; });
    std::u16string edited = toUtf16(text);
    for (const GrammarMatch* m : usable) {
        if (m->offset < 0 || m->length < 0) continue;
        const auto start = static_cast<std::uint64_t>(m->offset);
        const auto length = static_cast<std::uint64_t>(m->length);
        // Comparing with the remaining length avoids adding two untrusted numbers. With 10 units,
        // start 8 and length 5, only 2 remain, so the match is skipped.
        if (start > edited.size() || length > edited.size() - start) continue;
        const auto from = static_cast<std::size_t>(start);
        const auto to = static_cast<std::size_t>(start + length);
        // Cutting inside a pair would leave a lone surrogate, which has no valid UTF-8 form.
        if (splitsPair(edited, from) || splitsPair(edited, to)) continue;
        edited.replace(from, to - from, toUtf16(m->replacements.front()));
    }
    return toUtf8(edited);
}

std::string newUpperCaseUuid() {
    native::GCharPtr uuid(g_uuid_string_random());
    std::string out(uuid.get());
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

// The client and the settings are held by reference and must outlive the service; the keyboard
// provider is optional.
KestroService::KestroService(KestroAPIClient& api, Settings& settings, InputSourceProvider keyboard)
    : api_(api), settings_(settings), keyboard_(std::move(keyboard)) {}

std::optional<std::string> KestroService::currentLanguageCode() const {
    if (!keyboard_) return std::nullopt;
    const auto source = keyboard_();
    if (!source || source->id.empty()) return std::nullopt;
    return languageCodeForInputSource(*source);
}

std::optional<std::string> KestroService::tier() const {
    return PlanInfo::tierToSend(settings_.qualityTier(), settings_.accountPlan());
}

Result<std::string> KestroService::translate(std::string_view text, const std::string& target) {
    // The limit counts UTF-16 units, so an emoji stored as a surrogate pair counts as two. Exactly
    // 2000 units still pass, and longer text is refused before anything is sent.
    if (utf16Length(text) > kTranslateLimit) return KestroServiceError::inputTooLong(kTranslateLimit);
    TranslateRequest req;
    req.text = std::string(text);
    req.target_language = target;
    const std::string source = settings_.sourceLanguage();
    // A source language set by the user is sent as fact. Otherwise the keyboard's language goes
    // along only as a hint, and when that is unknown too the request carries neither.
    if (!source.empty()) {
        req.source_language = source;
    } else if (const auto kb = currentLanguageCode()) {
        req.client_hint = ClientHint{kb, std::string(kClientHintSurface)};
    }
    req.request_type = requestType(text);
    req.variants = 1;
    req.tier = tier();
    const auto data = api_.call<TranslateData>("/v1/translate", KestroAPIMethod::POST, encode(req));
    if (!data) return data.error();
    // The first variant is preferred and the first entry of `translations` is the fallback. An
    // empty text counts as missing in both.
    if (!data->variants.empty() && !data->variants.front().text.empty()) return data->variants.front().text;
    if (data->translations && !data->translations->empty() && !data->translations->front().text.empty()) {
        return data->translations->front().text;
    }
    return KestroServiceError::emptyResult();
}

Result<std::string> KestroService::paraphrase(std::string_view text) {
    if (utf16Length(text) > kParaphraseLimit) return KestroServiceError::inputTooLong(kParaphraseLimit);
    ParaphraseRequest req{std::string(text), settings_.paraphraseMode(), 1, tier()};
    const auto data = api_.call<ParaphraseData>("/v1/paraphrase", KestroAPIMethod::POST, encode(req));
    if (!data) return data.error();
    if (data->variants.empty() || data->variants.front().text.empty())
        return KestroServiceError::emptyResult();
    return data->variants.front().text;
}

Result<GrammarData> KestroService::grammar(std::string_view text,
                                           const std::optional<std::string>& language) {
    if (utf16Length(text) > kGrammarLimit) return KestroServiceError::inputTooLong(kGrammarLimit);
    // The answer is returned whole, with no empty-result check, unlike in translate and
    // paraphrase.
    return api_.call<GrammarData>("/v1/grammar/scan", KestroAPIMethod::POST,
                                  encode(GrammarRequest{std::string(text), language}));
}

Result<std::string> KestroService::saveVocab(std::string_view text,
                                             const std::optional<std::string>& translation) {
    if (utf16Length(text) > kVocabLimit) return KestroServiceError::inputTooLong(kVocabLimit);
    const std::string source = settings_.sourceLanguage();
    const std::size_t words = wordCount(text);
    VocabSaveRequest req;
    req.sourceText = std::string(text);
    req.sourceLang = source.empty() ? "auto" : source;
    req.targetLang = settings_.targetLanguage();
    req.translation = translation;
    req.origin = "overlay_save";
    // These cut-offs differ from requestType: 2 to 6 words are a phrase and punctuation plays no
    // part. Nine words without punctuation are a "phrase" when translated but a "sentence" when
    // saved.
    req.mode = words < 2 ? "word" : words < 7 ? "phrase" : "sentence";
    const auto data = api_.call<VocabSaveData>("/v1/me/vocab/save", KestroAPIMethod::POST, encode(req));
    if (!data) return data.error();
    return data->id;
}

Result<std::string> KestroService::checkoutURL(const std::string& plan) {
    // Each call makes a new UUID, so a repeated checkout does not reuse the earlier one.
    const auto data = api_.call<CheckoutResponse>("/v1/billing/checkout", KestroAPIMethod::POST,
                                                  encode(CheckoutRequest{plan, newUpperCaseUuid()}));
    if (!data) return data.error();
    // An address that does not parse is reported as an empty result, so the caller does not
    // receive it.
    if (!parseUrl(data->checkoutUrl)) return KestroServiceError::emptyResult();
    return data->checkoutUrl;
}

}  // namespace kestro::overlay
