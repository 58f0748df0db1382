// The small layer over the toolkit: message boxes, file and printer dialogs,
// the help viewer, the mouse pointer, modal dialogs and yielding to the
// event loop. Windows and module routines reach these only through
// platform::Current(), so tests can install a scripted implementation that
// records every message and answers every dialog.
//
// This header holds no Qt: the plain C++ routines (readers, writers) call it
// to show their messages.
#pragma once
#include <functional>
#include <string>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

namespace vt::platform {

enum class Buttons { OK, YesNo, YesNoCancel };
enum class Answer { OK, Yes, No, Cancel };
enum class Icon { None, Information, Warning, Critical, Question };

// The screen's mouse pointer. Default removes any override.
enum class Pointer { Default, Hourglass, ArrowHourglass, Cross, Cancel };

// Error number of a file dialog the user cancelled.
constexpr int kCancelError = 32755;

struct FileFilter {
  std::string name;                   // "Bitmaps (*.bmp)"
  std::vector<std::string> patterns;  // "*.bmp", "*.BMP"
};

struct FileDialogRequest {
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 1;  // 1-based
  std::string initialDir;
  std::string fileName;
  std::string defaultExt;        // without the dot; empty for none
  bool overwritePrompt = false;  // save: ask before replacing a file
  bool fileMustExist = false;    // open: only existing files
};

struct FileDialogResult {
  int error = 0;        // 0 chosen, kCancelError cancelled, else the error number
  std::string path;     // full path
  std::string title;    // name without folder
  std::string folder;   // the folder the dialog ended in
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Answer MessageBox(const std::string& text, const std::string& caption,
                            Buttons buttons = Buttons::OK, Icon icon = Icon::None) = 0;
  virtual FileDialogResult OpenFileDialog(const FileDialogRequest& request) = 0;
  virtual FileDialogResult SaveFileDialog(const FileDialogRequest& request) = 0;
  // Shows the printer dialog for printer; false when the user cancelled.
  virtual bool PrinterDialog(QPrinter& printer, QWidget* owner) = 0;
  // Opens the help file with a help command (11: its contents).
  virtual void ShowHelp(const std::string& helpFile, int command) = 0;
  // Sets the screen's pointer; one override at a time, Default restores.
  virtual void SetPointer(Pointer pointer) = 0;
  virtual Pointer CurrentPointer() const = 0;
  // Shows a dialog modal and returns its result code.
  virtual int RunModal(QDialog& dialog) = 0;
  // Lets pending window events run (at single points).
  virtual void Yield() = 0;
  // The same inside a long loop that yields very often (once a row): an
  // implementation may let the events run less often than it is called, as
  // long as the window stays responsive.
  virtual void YieldInLoop() { Yield(); }
};

// The implementation in use. Until one is installed, a silent one that
// answers OK / cancel to everything.
Platform& Current();
void Install(Platform* platform);  // nullptr: back to the silent one

// Shorthands.
inline Answer Message(const std::string& text, const std::string& caption,
                      Buttons buttons = Buttons::OK, Icon icon = Icon::None) {
  return Current().MessageBox(text, caption, buttons, icon);
}
inline void SetPointer(Pointer p) { Current().SetPointer(p); }
inline void Yield() { Current().Yield(); }
inline void YieldInLoop() { Current().YieldInLoop(); }

// Sets a pointer for a scope and restores the default on every way out.
class PointerScope {
 public:
  explicit PointerScope(Pointer p) { SetPointer(p); }
  ~PointerScope() { SetPointer(Pointer::Default); }
  PointerScope(const PointerScope&) = delete;
  PointerScope& operator=(const PointerScope&) = delete;
};

}  // namespace vt::platform
