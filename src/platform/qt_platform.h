// The program's own platform: Qt message boxes, file and printer dialogs,
// the help viewer, the screen pointer and modal dialogs.
#pragma once
#include <QCursor>
#include <QPointer>
#include <string>

#include "platform/platform.h"

namespace vt::platform {

class HelpViewer;

class QtPlatform : public Platform {
 public:
  // cancelPointerFile: the icon of the cancel pointer ("cancel32.ico"
  // beside the program); a missing or unreadable one shows a stock pointer.
  explicit QtPlatform(std::string cancelPointerFile = {});
  ~QtPlatform() override;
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
  void YieldInLoop() override;

 private:
  // Brings Qt's override cursor in line with pointer_ and the boxes shown.
  void ApplyPointer();

  Pointer pointer_ = Pointer::Default;
  bool overridden_ = false;  // we hold one override cursor
  int boxesShown_ = 0;       // message boxes on the screen (nested ones too)
  qint64 lastLoopYield_ = -1;
  QPointer<HelpViewer> help_;
  std::string cancelPointerFile_;
};

// The Qt cursor for a pointer (the cancel pointer is read from
// cancelPointerFile).
QCursor CursorFor(Pointer pointer, const std::string& cancelPointerFile);

}  // namespace vt::platform
