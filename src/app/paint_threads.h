// Qt paints a large picture (converting or scaling it for the screen) on the
// threads of its global thread pool and waits for them. A thread the system
// will not start, as when a large image has used up the address space,
// leaves that wait without end: the window hangs. The pool's threads are
// therefore started once, while the program is small, and kept.
#pragma once

namespace vt {

// Starts every thread of Qt's global pool and keeps them for the whole run.
// Call once, after the application object is made.
void KeepPaintThreads();

}  // namespace vt
