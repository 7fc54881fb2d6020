#pragma once
// A value or a failure text, for module edges where a failure is ordinary.
#include <string>
#include <utility>
#include <variant>

namespace kestro::desktop {

struct Error {
    std::string message;
};

template <class T>
class Result {
  public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    const std::string& error() const { return std::get<1>(v_).message; }

  private:
    std::variant<T, Error> v_;
};

}  // namespace kestro::desktop
