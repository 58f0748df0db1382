// What the multi-image operations answer: a value, or the reason they
// refused their input. They refuse before touching any pixel, so a refused
// call leaves its inputs and outputs as they were. The reason is a plain
// English sentence the window may show or log; it is not one of the
// program's fixed messages.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vt {

struct OpRefusal {
  std::string reason;
  // The memory for the result ran short; the input was fine.
  bool noMemory = false;
};

// A value of type T, or an OpRefusal.
template <class T>
class OpResult {
 public:
  OpResult(T value) : state_(std::move(value)) {}
  OpResult(OpRefusal refusal) : state_(std::move(refusal)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T&& take() { return std::get<T>(std::move(state_)); }
  const OpRefusal& refusal() const { return std::get<OpRefusal>(state_); }

 private:
  std::variant<T, OpRefusal> state_;
};

// An operation that fills an output it was given answers this: empty when
// it did its work.
using OpProblem = std::optional<OpRefusal>;

}  // namespace vt
