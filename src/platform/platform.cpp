/*
 * Keeps the process-wide platform pointer, which starts at a silent built-in object that shows
 * nothing and answers at once, so Current() works before any Install.
 */
#include "platform/platform.h"

namespace vt::platform {

namespace {
class SilentPlatform : public Platform {
 public:
  Answer MessageBox(const std::string&, const std::string&, Buttons b, Icon) override {
    // YesNo gets Cancel too, so a caller testing only for No would go on as if told Yes.
    return b == Buttons::OK ? Answer::OK : Answer::Cancel;
  }
  FileDialogResult OpenFileDialog(const FileDialogRequest&) override { return {kCancelError, {}, {}, {}}; }
  FileDialogResult SaveFileDialog(const FileDialogRequest&) override { return {kCancelError, {}, {}, {}}; }
  bool PrinterDialog(QPrinter&, QWidget*) override { return false; }
  void ShowHelp(const std::string&, int) override {}
  void SetPointer(Pointer p) override { pointer_ = p; }
  Pointer CurrentPointer() const override { return pointer_; }
  int RunModal(QDialog&) override { return 0; }
  void Yield() override {}

 private:
  Pointer pointer_ = Pointer::Default;
};

SilentPlatform g_silent;
Platform* g_current = &g_silent;
}  // namespace

Platform& Current() { return *g_current; }
// Only the address is kept: the object stays the caller's and must outlive its use here.
void Install(Platform* platform) { g_current = platform ? platform : &g_silent; }

}  // namespace vt::platform
