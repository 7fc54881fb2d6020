// A value or the failure that prevented it, for module edges where failing is an
// ordinary outcome (a refused request, a missing file), not a broken invariant.
//
//     Result<Json> load();                    // failure: Error{"<context>: <cause>"}
//     Result<Quota, Failure> quota();         // failure: a program's own error type
#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestro::native {

// A failure told in words, ready for a person to read.
struct Error {
    std::string message;
};

template <class T, class E = Error>
class Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}
    // One alternative of a variant error type converts to it.
    template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, E> && !std::is_convertible_v<U, T> &&
             std::is_convertible_v<U, E>) Result(U&& error)
        : state_(std::in_place_index<1>, E(std::forward<U>(error))) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, E> state_;
};

}  // namespace kestro::native
