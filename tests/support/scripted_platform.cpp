/*
 * Message boxes and file dialogs are logged first and then answered from the front of a queue, one
 * entry per call. A test therefore fills the queues before it triggers the code, and reads the
 * logs afterwards. With nothing queued, the call returns a refusal or cancel at once.
 */
#include "support/scripted_platform.h"

namespace vt::platform {

Answer ScriptedPlatform::MessageBox(const std::string& text, const std::string& caption,
                                    Buttons buttons, Icon) {
  messages.push_back({text, caption, buttons});
  // Returns before the queue is touched, so an OK box between two questions does not use up an
  // answer meant for the second.
  if (buttons == Buttons::OK) return Answer::OK;
  if (answers.empty()) return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

FileDialogResult ScriptedPlatform::OpenFileDialog(const FileDialogRequest& request) {
  openRequests.push_back(request);
  if (openResults.empty()) return {kCancelError, {}, {}, {}};
  FileDialogResult r = openResults.front();
  openResults.pop_front();
  return r;
}

FileDialogResult ScriptedPlatform::SaveFileDialog(const FileDialogRequest& request) {
  saveRequests.push_back(request);
  if (saveResults.empty()) return {kCancelError, {}, {}, {}};
  FileDialogResult r = saveResults.front();
  saveResults.pop_front();
  return r;
}

bool ScriptedPlatform::PrinterDialog(QPrinter& printer, QWidget*) {
  ++printerDialogs;
  return printerScript ? printerScript(printer) : false;
}

void ScriptedPlatform::ShowHelp(const std::string& helpFile, int command) {
  helpCalls.emplace_back(helpFile, command);
}

void ScriptedPlatform::SetPointer(Pointer pointer) {
  pointer_ = pointer;
  pointerHistory.push_back(pointer);
}

int ScriptedPlatform::RunModal(QDialog& dialog) {
  std::function<void(QDialog&)> script;
  if (!modalScripts.empty()) {
    // The entry leaves the queue before it runs, so a dialog opened from inside a script gets the
    // next entry. It is used up even when no modalRunner is set.
    script = std::move(modalScripts.front());
    modalScripts.pop_front();
  }
  if (modalRunner) return modalRunner(dialog, script);
  return 0;
}

void ScriptedPlatform::Yield() {
  ++yields;
  if (onYield) onYield();
}

// Forgets only what was recorded: queued answers, scripts and the current pointer stay.
void ScriptedPlatform::Clear() {
  messages.clear();
  openRequests.clear();
  saveRequests.clear();
  helpCalls.clear();
  pointerHistory.clear();
  printerDialogs = 0;
  yields = 0;
}

FileDialogResult ScriptedPlatform::Chosen(const std::string& path) {
  FileDialogResult r;
  r.error = 0;
  r.path = path;
  auto p = path.find_last_of('/');
  r.title = p == std::string::npos ? path : path.substr(p + 1);
  // "/a/b.bmp" gives folder "/a", "/b.bmp" gives "/", and a bare "b.bmp" gives an empty folder.
  r.folder = p == std::string::npos ? std::string() : (p == 0 ? "/" : path.substr(0, p));
  return r;
}

}  // namespace vt::platform
