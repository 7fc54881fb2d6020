// Failures of the overlay's server calls and writing services.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

#include "kestro/native/result.h"

namespace kestro::overlay {

// A failed request: `status` is the HTTP status, or -1 when no HTTP answer exists
// (bad URL, transport failure, refused before sending).
struct KestroAPIError {
    int status = -1;
    std::string code;
    std::string message;

    std::string description() const {
        return "Kestro API " + std::to_string(status) + " " + code + ": " + message;
    }
};

// A success answer whose body does not hold the expected record.
struct DecodingError {
    std::string message;

    std::string description() const { return "Invalid server answer: " + message; }
};

struct KestroServiceError {
    enum class Kind { inputTooLong, emptyResult };
    Kind kind = Kind::emptyResult;
    std::size_t limit = 0;

    static KestroServiceError inputTooLong(std::size_t max) { return {Kind::inputTooLong, max}; }
    static KestroServiceError emptyResult() { return {Kind::emptyResult, 0}; }

    std::string description() const {
        if (kind == Kind::inputTooLong) {
            return "Selection is too long (max " + std::to_string(limit) + " characters). Select less text.";
        }
        return "The service returned an empty result.";
    }
};

using Failure = std::variant<KestroAPIError, DecodingError, KestroServiceError>;

inline std::string describe(const Failure& failure) {
    return std::visit([](const auto& f) { return f.description(); }, failure);
}

// A value or the failure that prevented it.
template <typename T>
using Result = native::Result<T, Failure>;

// The API error of a failed result, or nullptr.
template <typename T>
const KestroAPIError* apiErrorOf(const Result<T>& result) {
    return result.ok() ? nullptr : std::get_if<KestroAPIError>(&result.error());
}

}  // namespace kestro::overlay
