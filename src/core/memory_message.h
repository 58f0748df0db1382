// The one wording of a refusal for lack of memory: what could not be done,
// to which image (its name in the image list, as the user knows it), and
// what that means. Every window that runs out of memory for an image says it
// this way, so the user always learns the same three things.
#pragma once
#include <string>
#include <string_view>

#include "formats/outcome.h"

namespace vt {

inline constexpr const char kMemoryCaption[] = "MEMORY ERROR";

// "There is not enough memory to <doing> \"<image>\". <outcome>"
// doing: "show the negative of", "open", "save" ...; outcome: what stays as
// it was, "Nothing was changed." unless the caller knows better.
inline Failure NoMemoryFailure(std::string_view doing, std::string_view image,
                               std::string_view outcome = "Nothing was changed.") {
  std::string text = "There is not enough memory to ";
  text += doing;
  text += " \"";
  text += image;
  text += "\".";
  if (!outcome.empty()) {
    text += ' ';
    text += outcome;
  }
  return Failure{std::move(text), kMemoryCaption};
}

}  // namespace vt
