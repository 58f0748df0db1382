// What a reader or writer returns: a value, or the reason it refused the
// file with the message the user is to see (text and caption). Readers and
// writers never show messages themselves; the window that asked shows a
// Failure through the platform layer.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vt {

struct Failure {
  std::string text;
  std::string caption;
  // The refusal is for lack of memory, not for the file: the caller may say
  // so in its own words, naming the image as the user knows it.
  bool outOfMemory = false;
};

// A value of type T, or a Failure.
template <class T>
class Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}
  Outcome(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T&& take() { return std::get<T>(std::move(state_)); }
  const Failure& failure() const { return std::get<Failure>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// A step with nothing to return answers std::optional<Failure>: empty when
// it succeeded.

}  // namespace vt
