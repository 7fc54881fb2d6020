/*
 * Turns JSON payloads into typed records and typed requests into JSON. decode starts at the path
 * "data" and calls decodeAt for the record; that builds a Fields, which hands each field to the
 * Reader for its type, and nested records come back to decodeAt. The path grows on the way down,
 * so a DecodeFailure can read "data.matches[2].offset: expected an integer". Unknown keys are
 * ignored, and one bad field fails the whole decode. The encoders leave out optional fields that
 * are not set.
 */
#include "wire.h"

namespace kestro::overlay {
namespace {

// Reads the fields of one JSON object, naming the path of a bad field.
class Fields {
  public:
    Fields(const Json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) throw DecodeFailure(path_ + ": expected an object");
    }

    // An explicit null counts as missing and throws, just like an absent key.
    template <typename T>
    T required(const char* key) const {
        const auto it = value_.find(key);
        if (it == value_.end() || it->is_null())
            throw DecodeFailure(where(key) + ": required field is missing");
        return read<T>(*it, where(key));
    }

    // Absent and null both give nullopt, but a present value of the wrong kind still throws rather
    // than being dropped.
    template <typename T>
    std::optional<T> optional(const char* key) const {
        const auto it = value_.find(key);
        if (it == value_.end() || it->is_null()) return std::nullopt;
        return read<T>(*it, where(key));
    }

  private:
    std::string where(const char* key) const { return path_ + "." + key; }

    // Defined further down, after the Reader specialisations it dispatches to.
    template <typename T>
    static T read(const Json& v, const std::string& path);

    // A reference, not a copy: the JSON value must outlive this object, which holds because
    // decodeAt uses it as a local.
    const Json& value_;
    std::string path_;
};

// The general template has no definition, so a field type without a specialisation fails to build
// instead of being read loosely.
template <typename T>
struct Reader {
    static T read(const Json& v, const std::string& path);
};

template <>
struct Reader<std::string> {
    static std::string read(const Json& v, const std::string& path) {
        if (!v.is_string()) throw DecodeFailure(path + ": expected text");
        return v.get<std::string>();
    }
};
// Fractions are refused, even 3.0, since they are stored as floating point.
template <>
struct Reader<std::int64_t> {
    static std::int64_t read(const Json& v, const std::string& path) {
        // Unsigned values are tested first because they also count as integers, and reading them
        // directly as signed could wrap. 9223372036854775808, one above the maximum, is reported
        // as out of range instead of turning negative.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
                throw DecodeFailure(path + ": integer out of range");
            }
            return static_cast<std::int64_t>(v.get<std::uint64_t>());
        }
        if (!v.is_number_integer()) throw DecodeFailure(path + ": expected an integer");
        return v.get<std::int64_t>();
    }
};
// Integers are accepted too, so a confidence written as 1 reads as 1.0.
template <>
struct Reader<double> {
    static double read(const Json& v, const std::string& path) {
        if (!v.is_number()) throw DecodeFailure(path + ": expected a number");
        return v.get<double>();
    }
};
// Numbers and text such as 0 or "true" are refused.
template <>
struct Reader<bool> {
    static bool read(const Json& v, const std::string& path) {
        if (!v.is_boolean()) throw DecodeFailure(path + ": expected a boolean");
        return v.get<bool>();
    }
};

// The specialisations for nested records must be declared before the readers below use them;
// otherwise the compiler would instantiate the general template first and reject the later
// specialisation. A new record used inside another needs a declaration here and a
// KESTRO_RECORD_READER line.
template <typename T>
T decodeAt(const Json& v, const std::string& path);
template <>
TranslateVariant decodeAt(const Json& v, const std::string& path);
template <>
ParaphraseVariant decodeAt(const Json& v, const std::string& path);
template <>
GrammarMatch decodeAt(const Json& v, const std::string& path);
template <>
GrammarStats decodeAt(const Json& v, const std::string& path);
template <>
QuotaFeatureUsage decodeAt(const Json& v, const std::string& path);

// Adds the index to the path of each item. An empty list is accepted; one bad item rejects the
// whole list.
template <typename T>
struct Reader<std::vector<T>> {
    static std::vector<T> read(const Json& v, const std::string& path) {
        if (!v.is_array()) throw DecodeFailure(path + ": expected a list");
        std::vector<T> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            out.push_back(Reader<T>::read(v[i], path + "[" + std::to_string(i) + "]"));
        }
        return out;
    }
};
// Keys are taken as they come, without a list of known names, and become part of the path: a bad
// entry "x" under features is reported as "data.features.x".
template <typename T>
struct Reader<std::map<std::string, T>> {
    static std::map<std::string, T> read(const Json& v, const std::string& path) {
        if (!v.is_object()) throw DecodeFailure(path + ": expected an object");
        std::map<std::string, T> out;
        for (const auto& [key, item] : v.items()) out.emplace(key, Reader<T>::read(item, path + "." + key));
        return out;
    }
};

// Lets a record appear as a field, list item or map value by passing Reader back to decodeAt,
// which builds a new Fields at the deeper path.
#define KESTRO_RECORD_READER(Type)                                                                   \
    template <>                                                                                      \
    struct Reader<Type> {                                                                            \
        static Type read(const Json& v, const std::string& path) { return decodeAt<Type>(v, path); } \
    };
KESTRO_RECORD_READER(TranslateVariant)
KESTRO_RECORD_READER(ParaphraseVariant)
KESTRO_RECORD_READER(GrammarMatch)
KESTRO_RECORD_READER(GrammarStats)
KESTRO_RECORD_READER(QuotaFeatureUsage)
#undef KESTRO_RECORD_READER

template <typename T>
T Fields::read(const Json& v, const std::string& path) {
    return Reader<T>::read(v, path);
}

// Here and in the decoders below, values fill the record by position, so their order must match
// the member order in wire.h. Swapping two neighbours of the same type would still compile and mix
// up the data. Braced lists are evaluated left to right, so the first bad field listed is the one
// reported.
template <>
OverlayTokens decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::string>("accessToken"), f.optional<std::string>("refreshToken"),
            f.optional<std::int64_t>("expiresIn")};
}
// All fields are optional: an empty object decodes to an empty record, while a value that isn't an
// object still throws.
template <>
MeResponse decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.optional<std::string>("id"), f.optional<std::string>("email"), f.optional<std::string>("plan"),
            f.optional<std::string>("trialEndsAt")};
}
// A missing or null limit stays empty instead of becoming 0, so callers can tell the two apart.
template <>
QuotaFeatureUsage decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::int64_t>("used"), f.optional<std::int64_t>("limit"),
            f.required<std::string>("unit")};
}
// The features map must be present but may be empty.
template <>
QuotaOverview decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.optional<std::string>("plan"), f.optional<std::string>("resetAt"),
            f.required<std::map<std::string, QuotaFeatureUsage>>("features"),
            f.optional<bool>("meteringSuspended")};
}
template <>
CheckoutResponse decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::string>("checkoutUrl"), f.optional<std::string>("checkoutId"),
            f.optional<std::string>("plan")};
}
// Neither field is required, so a decoded response may carry no url and callers must check before
// opening it.
template <>
BillingPortalResponse decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.optional<std::string>("url"), f.optional<std::string>("message")};
}
template <>
TranslateVariant decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::string>("text"), f.optional<double>("confidence")};
}
// "variants" must be present, though an empty list passes; "translations" may be absent, which
// differs from an empty list.
template <>
TranslateData decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::vector<TranslateVariant>>("variants"),
            f.optional<std::vector<TranslateVariant>>("translations"),
            f.optional<std::string>("detected_language"), f.optional<std::string>("source_text")};
}
template <>
ParaphraseVariant decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::string>("text"), f.optional<std::int64_t>("changes_count")};
}
template <>
ParaphraseData decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::vector<ParaphraseVariant>>("variants")};
}
// A match without suggestions must still send "replacements" as an empty list; leaving it out
// throws.
template <>
GrammarMatch decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::int64_t>("offset"), f.required<std::int64_t>("length"),
            f.optional<std::string>("message"), f.required<std::vector<std::string>>("replacements")};
}
template <>
GrammarStats decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.optional<std::int64_t>("errors"), f.optional<std::int64_t>("warnings"),
            f.optional<std::int64_t>("suggestions")};
}
// Missing stats give nullopt, whereas an empty stats object gives a record with three empty
// counts.
template <>
GrammarData decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::vector<GrammarMatch>>("matches"), f.optional<GrammarStats>("stats")};
}
template <>
VocabSaveData decodeAt(const Json& v, const std::string& path) {
    Fields f(v, path);
    return {f.required<std::string>("id"), f.optional<std::string>("sourceText"),
            f.optional<std::string>("primaryTranslation")};
}

// Leaves the key out of the object when there is no value, rather than writing null. The encoders
// rely on this for their optional fields.
void put(Json& out, const char* key, const std::optional<std::string>& v) {
    if (v) out[key] = *v;
}
void put(Json& out, const char* key, const std::optional<std::int64_t>& v) {
    if (v) out[key] = *v;
}

}  // namespace

// The template body lives in this source file, so other files can link only against the types
// instantiated below. A new top-level response needs its own line there as well as a decodeAt.
template <typename T>
T decode(const Json& value) {
    return decodeAt<T>(value, "data");
}

template OverlayTokens decode<OverlayTokens>(const Json&);
template MeResponse decode<MeResponse>(const Json&);
template QuotaOverview decode<QuotaOverview>(const Json&);
template CheckoutResponse decode<CheckoutResponse>(const Json&);
template BillingPortalResponse decode<BillingPortalResponse>(const Json&);
template TranslateData decode<TranslateData>(const Json&);
template ParaphraseData decode<ParaphraseData>(const Json&);
template GrammarData decode<GrammarData>(const Json&);
template VocabSaveData decode<VocabSaveData>(const Json&);

// The doubled braces matter: a list of pairs whose first element is text becomes a JSON object,
// here one with the single key "code".
Json encode(const OverlayExchangeRequest& r) { return {{"code", r.code}}; }
Json encode(const OverlayRefreshRequest& r) { return {{"refreshToken", r.refreshToken}}; }
Json encode(const CheckoutRequest& r) { return {{"plan", r.plan}, {"clientRequestKey", r.clientRequestKey}}; }
Json encode(const ClientHint& r) {
    // Starts as an explicit object because the first field is optional and may add nothing.
    Json out = Json::object();
    put(out, "keyboard_language", r.keyboard_language);
    out["surface"] = r.surface;
    return out;
}
Json encode(const TranslateRequest& r) {
    Json out = {{"text", r.text}, {"target_language", r.target_language}};
    put(out, "source_language", r.source_language);
    out["request_type"] = r.request_type;
    put(out, "variants", r.variants);
    put(out, "tier", r.tier);
    // The hint is nested as its own object through the ClientHint overload, and is left out
    // entirely when absent.
    if (r.client_hint) out["client_hint"] = encode(*r.client_hint);
    return out;
}
Json encode(const ParaphraseRequest& r) {
    Json out = {{"text", r.text}, {"mode", r.mode}};
    put(out, "variants_count", r.variants_count);
    put(out, "tier", r.tier);
    return out;
}
Json encode(const GrammarRequest& r) {
    Json out = {{"text", r.text}};
    put(out, "language", r.language);
    return out;
}
// The text and both languages are written unconditionally; translation, origin and mode appear
// when set.
Json encode(const VocabSaveRequest& r) {
    Json out = {{"sourceText", r.sourceText}, {"sourceLang", r.sourceLang}, {"targetLang", r.targetLang}};
    put(out, "translation", r.translation);
    put(out, "origin", r.origin);
    put(out, "mode", r.mode);
    return out;
}

}  // namespace kestro::overlay
