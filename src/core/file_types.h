// File types are told by the last three characters of a file title,
// compared with case.
#pragma once
#include <string>

namespace vt {

inline std::string LastThree(const std::string& title) {
  return title.size() >= 3 ? title.substr(title.size() - 3) : title;
}
inline bool IsBitmapExtension(const std::string& ext) { return ext == "bmp" || ext == "BMP"; }
inline bool IsFitsExtension(const std::string& ext) {
  return ext == "fit" || ext == "FIT" || ext == "fts" || ext == "FTS" || ext == "ftz" || ext == "FTZ";
}
inline bool IsBitmapTitle(const std::string& title) {
  return title.size() >= 3 && IsBitmapExtension(LastThree(title));
}

}  // namespace vt
