// Errors are values: a command either gives its value or one error text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace orvale {

struct error {
  std::string text;
};

inline error make_error(std::string text) { return error{std::move(text)}; }

// Holds either a T at index 0 or an error at index 1, and ok() tests that index. Callers check it
// first, because std::get throws std::bad_variant_access when the other alternative is held.
template <class T>
class [[nodiscard]] result {
 public:
  // Both constructors are implicit, so a function can return a plain value or an error directly.
  result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  result(error e) : state_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error_text() const { return std::get<1>(state_).text; }
  // Callable only on an rvalue, as in std::move(r).take_error(), which makes giving up the text
  // visible at the call.
  error take_error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, error> state_;
};

// With no value to store, a flag marks failure: a default-constructed result, or "return {}",
// means success. Here error_text() on success gives an empty string instead of throwing.
template <>
class [[nodiscard]] result<void> {
 public:
  result() = default;
  result(error e) : failed_(true), error_(std::move(e)) {}

  bool ok() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return ok(); }
  const std::string& error_text() const { return error_.text; }
  error take_error() && { return std::move(error_); }

 private:
  bool failed_ = false;
  error error_;
};

}  // namespace orvale
