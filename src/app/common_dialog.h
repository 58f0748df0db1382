// A window's common file dialog (`CMDialog1`): it keeps the default
// extension it was last given, so that a request which sets none takes the
// one given before (a save after File > Open uses "FIT").
#pragma once
#include <string>

#include "platform/platform.h"

namespace vt {

class CommonDialog {
 public:
  platform::FileDialogResult ShowOpen(platform::FileDialogRequest request) {
    Keep(request);
    return platform::Current().OpenFileDialog(request);
  }
  platform::FileDialogResult ShowSave(platform::FileDialogRequest request) {
    Keep(request);
    return platform::Current().SaveFileDialog(request);
  }
  const std::string& defaultExt() const { return defaultExt_; }

 private:
  void Keep(platform::FileDialogRequest& request) {
    if (request.defaultExt.empty())
      request.defaultExt = defaultExt_;
    else
      defaultExt_ = request.defaultExt;
  }
  std::string defaultExt_;
};

}  // namespace vt
