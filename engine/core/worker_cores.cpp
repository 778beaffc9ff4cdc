#include "engine/core/worker_cores.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#define LUMO_WORKER_CORES 1
#endif

namespace eng {

namespace {

std::atomic<bool> gOn{false};

#if LUMO_WORKER_CORES
long threadId() { return static_cast<long>(syscall(SYS_gettid)); }

// Under `mutex`.
struct Split {
  std::mutex mutex;
  std::vector<long> frameThreads;
  int busyWorkers = 0;
  bool split = false;  // the frame threads are on `rest`, the busy workers on `own`
  cpu_set_t all{}, own{}, rest{};

  void apply(long thread, const cpu_set_t& set) { sched_setaffinity(static_cast<pid_t>(thread), sizeof set, &set); }

  // From the calling worker's cores (those of the process, as it has not been moved yet): the last for the
  // workers, the others for the frame threads.
  bool begin() {
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2) return false;
    int last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) last = c;
    CPU_ZERO(&own);
    CPU_SET(last, &own);
    rest = all;
    CPU_CLR(last, &rest);
    for (long t : frameThreads) apply(t, rest);
    split = true;
    return true;
  }
  void end() {
    for (long t : frameThreads) apply(t, all);
    split = false;
  }
};

Split& theSplit() {
  static Split s;
  return s;
}
#endif

}  // namespace

void setWorkersOnCoreOfTheirOwn(bool on) { gOn.store(on, std::memory_order_relaxed); }

#if LUMO_WORKER_CORES
FrameThread::FrameThread() : id_(threadId()) {
  Split& s = theSplit();
  std::lock_guard lock(s.mutex);
  s.frameThreads.push_back(id_);
  if (s.split) s.apply(id_, s.rest);
}

FrameThread::~FrameThread() {
  Split& s = theSplit();
  std::lock_guard lock(s.mutex);
  if (s.split) s.apply(id_, s.all);
  std::erase(s.frameThreads, id_);
}

void workerHasWork(bool busy) {
  // A worker that began its work with the setting on ends it the same way, whatever the setting is now.
  thread_local bool moved = false;
  if (busy == moved || (busy && !gOn.load(std::memory_order_relaxed))) return;
  Split& s = theSplit();
  std::lock_guard lock(s.mutex);
  if (busy) {
    if (s.busyWorkers == 0 && !s.begin()) return;
    ++s.busyWorkers;
    s.apply(threadId(), s.own);
  } else {
    s.apply(threadId(), s.all);
    if (--s.busyWorkers == 0) s.end();
  }
  moved = busy;
}
#else
FrameThread::FrameThread() : id_(0) {}
FrameThread::~FrameThread() = default;
void workerHasWork(bool) {}
#endif

}  // namespace eng
