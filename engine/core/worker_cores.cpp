#include "engine/core/worker_cores.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dirent.h>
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
  struct Frame {
    long thread;
    cpu_set_t had;  // its cores before the split moved it
    bool moved;
  };
  // Cores frame threads were moved to in this split, and the cores they had.
  struct Narrowed {
    cpu_set_t to, from;
  };
  std::mutex mutex;
  std::vector<Frame> frames;
  std::vector<Narrowed> narrowed;
  int busyWorkers = 0;
  bool split = false;  // the frame threads are off `own`, the busy workers on it
  cpu_set_t own{};

  static bool coresOf(long thread, cpu_set_t& set) {
    return sched_getaffinity(static_cast<pid_t>(thread), sizeof set, &set) == 0;
  }
  static void give(long thread, const cpu_set_t& set) {
    sched_setaffinity(static_cast<pid_t>(thread), sizeof set, &set);
  }
  const Narrowed* narrowedTo(const cpu_set_t& set) const {
    for (const Narrowed& n : narrowed)
      if (CPU_EQUAL(&n.to, &set)) return &n;
    return nullptr;
  }
  // A frame thread leaves the workers' core, if it has another. (One started by a moved frame thread during
  // the split has that one's narrowed cores already, and gets back its cores at the end with the rest.)
  void moveOff(Frame& f) {
    f.moved = false;
    cpu_set_t now;
    if (!coresOf(f.thread, now)) return;
    cpu_set_t off = now;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &own)) CPU_CLR(c, &off);
    if (CPU_COUNT(&off) == 0 || CPU_EQUAL(&off, &now)) return;
    f.had = now;
    f.moved = true;
    give(f.thread, off);
    if (narrowedTo(off) == nullptr) narrowed.push_back(Narrowed{off, now});
  }
  void giveBack(Frame& f) {
    if (f.moved) give(f.thread, f.had);
    f.moved = false;
  }

  // From the calling worker's cores: the last for the workers, the others for the frame threads.
  bool begin() {
    cpu_set_t cores;
    if (!coresOf(0, cores) || CPU_COUNT(&cores) < 3) return false;
    int last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &cores)) last = c;
    CPU_ZERO(&own);
    CPU_SET(last, &own);
    for (Frame& f : frames) moveOff(f);
    split = true;
    return true;
  }
  void end() {
    for (Frame& f : frames) giveBack(f);
    // Threads a moved frame thread started during the split (frame threads, the system's, a library's)
    // have its narrowed cores too: they get back what it had.
    if (DIR* tasks = narrowed.empty() ? nullptr : opendir("/proc/self/task")) {
      while (const dirent* e = readdir(tasks)) {
        const long thread = std::strtol(e->d_name, nullptr, 10);
        cpu_set_t now;
        if (thread <= 0 || !coresOf(thread, now)) continue;
        if (const Narrowed* n = narrowedTo(now)) give(thread, n->from);
      }
      closedir(tasks);
    }
    narrowed.clear();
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
  s.frames.push_back(Split::Frame{id_, {}, false});
  if (s.split) s.moveOff(s.frames.back());
}

FrameThread::~FrameThread() {
  Split& s = theSplit();
  std::lock_guard lock(s.mutex);
  for (Split::Frame& f : s.frames)
    if (f.thread == id_) s.giveBack(f);
  std::erase_if(s.frames, [this](const Split::Frame& f) { return f.thread == id_; });
}

void workerHasWork(bool busy) {
  // A worker that began its work with the setting on ends it the same way, whatever the setting is now.
  thread_local bool moved = false;
  thread_local cpu_set_t had;
  if (busy == moved || (busy && !gOn.load(std::memory_order_relaxed))) return;
  Split& s = theSplit();
  std::lock_guard lock(s.mutex);
  if (busy) {
    if (!Split::coresOf(0, had)) return;
    if (s.busyWorkers == 0 && !s.begin()) return;
    ++s.busyWorkers;
    Split::give(threadId(), s.own);
  } else {
    Split::give(threadId(), had);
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
