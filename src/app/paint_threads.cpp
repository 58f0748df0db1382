#include "app/paint_threads.h"

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace vt {

void KeepPaintThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setExpiryTimeout(-1);
  // Each task holds its thread until all have started, so the pool has to
  // start a thread for every one of them. A thread the system refuses even
  // now is not waited for long; the tasks it would have run find the release
  // already given when a later thread takes them. The pool is not waited
  // for when they are done: that would let its threads go.
  const int n = pool->maxThreadCount();
  auto started = std::make_shared<QSemaphore>();
  auto release = std::make_shared<QSemaphore>();
  for (int i = 0; i < n; ++i)
    pool->start([started, release] {
      started->release();
      release->acquire();
    });
  started->tryAcquire(n, 2000);
  release->release(n);
}

}  // namespace vt
