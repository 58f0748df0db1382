// A platform for tests: records every message box and pointer change and
// answers dialogs from a script, so no test ever blocks.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vt::platform {

struct RecordedMessage {
  std::string text;
  std::string caption;
  Buttons buttons;
};

class ScriptedPlatform : public Platform {
 public:
  // --- what happened ---
  std::vector<RecordedMessage> messages;
  std::vector<FileDialogRequest> openRequests;
  std::vector<FileDialogRequest> saveRequests;
  std::vector<std::pair<std::string, int>> helpCalls;
  std::vector<Pointer> pointerHistory;
  int printerDialogs = 0;
  int yields = 0;

  // --- the script ---
  std::deque<Answer> answers;                 // message boxes with a question; OK boxes need none
  std::deque<FileDialogResult> openResults;   // empty: the user cancels
  std::deque<FileDialogResult> saveResults;   // empty: the user cancels
  // Printer dialog: called with the printer (set it to a PDF file there);
  // returns whether the user printed. Unset: the user cancels.
  std::function<bool(QPrinter&)> printerScript;
  // Modal dialogs: each entry is run with the dialog shown; it clicks or
  // types and may close the dialog. A dialog still open afterwards is
  // rejected. Unset or empty: the dialog is rejected at once.
  std::deque<std::function<void(QDialog&)>> modalScripts;
  // Set by the window tests: shows the dialog, runs the script, returns the
  // result code. Kept as a function so this class needs no Qt of its own.
  std::function<int(QDialog&, std::function<void(QDialog&)>)> modalRunner;
  // Called by Yield (window tests let Qt process events there).
  std::function<void()> onYield;

  Answer MessageBox(const std::string& text, const std::string& caption, Buttons buttons,
                    Icon icon) override;
  FileDialogResult OpenFileDialog(const FileDialogRequest& request) override;
  FileDialogResult SaveFileDialog(const FileDialogRequest& request) override;
  bool PrinterDialog(QPrinter& printer, QWidget* owner) override;
  void ShowHelp(const std::string& helpFile, int command) override;
  void SetPointer(Pointer pointer) override;
  Pointer CurrentPointer() const override { return pointer_; }
  int RunModal(QDialog& dialog) override;
  void Yield() override;

  // Helpers for assertions.
  std::string LastText() const { return messages.empty() ? std::string() : messages.back().text; }
  std::string LastCaption() const {
    return messages.empty() ? std::string() : messages.back().caption;
  }
  void Clear();

  // A chosen file as the dialog returns it.
  static FileDialogResult Chosen(const std::string& path);

 private:
  Pointer pointer_ = Pointer::Default;
};

}  // namespace vt::platform
