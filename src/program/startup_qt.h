// The program's entry steps: the splash, the start values, the settings,
// the working folder and the clean-up of leftover working files.
#pragma once
#include <string>

namespace vt {
class frmVTSplash;
// Runs start-up in its order and returns the splash (shown, its timer armed).
// appPath: the program's folder (the data files lie there).
frmVTSplash* Main(const std::string& appPath);
// Makes the main windows reachable by the window switches.
void RegisterWindows();
}  // namespace vt
