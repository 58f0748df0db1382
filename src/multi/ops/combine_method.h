// The six ways the image combiner joins two images.
#pragma once
#include <optional>
#include <string_view>

namespace vt {

enum class CombineMethod { Add, Subtract, Average, Darker, Lighter, FlatField };

// The method of a MethodKey ("add", "sub", "average", "darker", "lighter",
// "flat"); nullopt for any other text (no method chosen yet).
inline std::optional<CombineMethod> CombineMethodOfKey(std::string_view key) {
  if (key == "add") return CombineMethod::Add;
  if (key == "sub") return CombineMethod::Subtract;
  if (key == "average") return CombineMethod::Average;
  if (key == "darker") return CombineMethod::Darker;
  if (key == "lighter") return CombineMethod::Lighter;
  if (key == "flat") return CombineMethod::FlatField;
  return std::nullopt;
}

}  // namespace vt
