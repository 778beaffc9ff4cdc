// While a worker of the engine has work it keeps to a core of its own and the frame threads to the others;
// once no worker has any, every thread has all the cores again.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "engine/assets/texture_cache.h"
#include "engine/core/background.h"
#include "engine/core/worker_cores.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__)
// The kernel's thread id rather than std::thread::id: the affinity calls take it, so one thread
// can read the cores of another.
pid_t threadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Passing 0 reads the calling thread. With another thread's id that thread must still exist, or
// the call fails and so does the test.
cpu_set_t coresOf(pid_t thread) {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(thread, sizeof set, &set), 0);
  return set;
}

bool same(const cpu_set_t& a, const cpu_set_t& b) { return CPU_EQUAL(&a, &b) != 0; }

// Runs `job` on a worker and waits until that worker has nothing left to do.
using OnWorker = std::function<void(std::function<void()>)>;

// The wait keeps locals that the job captures by reference alive until it has run. A refused job
// fails the test and returns from here without waiting.
void onLoader(std::function<void()> job) {
  ASSERT_TRUE(eng::TextureCache::instance().runOnWorker(std::move(job)));
  eng::TextureCache::instance().waitForWorker();
}

void onBackgroundWork(std::function<void()> job) {
  eng::BackgroundWork::instance().run([job = std::move(job)]() -> std::function<void()> {
    job();
    return {};
  });
  eng::BackgroundWork::instance().waitIdle();
}

class WorkerCoresTest : public ::testing::Test {
 protected:
  // With cores 0 to 3 allowed, first is 0, last is 3, own is {3} and rest is {0, 1, 2}. Both modes
  // are remembered so that TearDown can put them back for later tests.
  void SetUp() override {
    all = coresOf(0);
    if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "fewer than three cores: nothing is split";
    // Counting down, so the lowest allowed core is the one that overwrites last.
    for (int c = CPU_SETSIZE - 1; c >= 0; --c)
      if (CPU_ISSET(c, &all)) first = c;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) last = c;
    CPU_ZERO(&own);
    CPU_SET(last, &own);
    rest = all;
    CPU_CLR(last, &rest);
    cacheMode = eng::TextureCache::instance().getAsyncMode();
    workMode = eng::BackgroundWork::instance().getMode();
    eng::TextureCache::instance().setAsyncMode(eng::TextureCache::AsyncMode::Worker);
    eng::BackgroundWork::instance().setMode(eng::BackgroundWork::Mode::Worker);
  }
  void TearDown() override {
    eng::setWorkersOnCoreOfTheirOwn(false);
    eng::TextureCache::instance().setAsyncMode(cacheMode);
    eng::BackgroundWork::instance().setMode(workMode);
  }

  cpu_set_t all{}, own{}, rest{};
  int first = -1, last = -1;
  eng::TextureCache::AsyncMode cacheMode{};
  eng::BackgroundWork::Mode workMode{};
};

TEST_F(WorkerCoresTest, AWorkerWithWorkHasACoreOfItsOwnAndGivesItBackWhenDone) {
  const struct {
    const char* worker;
    OnWorker run;
  } workers[] = {{"the texture cache's loader", onLoader}, {"BackgroundWork", onBackgroundWork}};
  const pid_t me = threadId();
  for (const auto& w : workers) {
    SCOPED_TRACE(w.worker);
    // The run with the split off is the control: the same job must then see all the cores on both
    // threads.
    for (const bool on : {false, true}) {
      SCOPED_TRACE(on ? "on" : "off");
      eng::setWorkersOnCoreOfTheirOwn(on);
      const eng::FrameThread frame;
      pid_t worker = 0;
      cpu_set_t workerDuring{}, frameDuring{};
      // The job reads both threads' cores, since this thread is blocked until the worker is idle.
      w.run([&] {
        worker = threadId();
        workerDuring = coresOf(0);
        frameDuring = coresOf(me);
      });
      EXPECT_TRUE(same(workerDuring, on ? own : all));
      EXPECT_TRUE(same(frameDuring, on ? rest : all));
      // Read from outside once the worker is idle, so this shows what it was left with, not what
      // it had during the job.
      EXPECT_TRUE(same(coresOf(worker), all));
      EXPECT_TRUE(same(coresOf(me), all));
    }
  }
}

TEST_F(WorkerCoresTest, TheSplitHoldsUntilTheLastBusyWorkerIsDone) {
  eng::setWorkersOnCoreOfTheirOwn(true);
  const eng::FrameThread frame;
  const pid_t me = threadId();
  std::promise<void> searchStarted, loaderDone;
  cpu_set_t frameAfterLoader{};
  eng::BackgroundWork::instance().run([&]() -> std::function<void()> {
    searchStarted.set_value();
    loaderDone.get_future().wait();
    frameAfterLoader = coresOf(me);
    return {};
  });
  // Waiting for the other job to start makes both workers busy at once. When this returns only the
  // loader is done, and the other job is still held by loaderDone.
  onLoader([&] { searchStarted.get_future().wait(); });
  loaderDone.set_value();
  eng::BackgroundWork::instance().waitIdle();
  EXPECT_TRUE(same(frameAfterLoader, rest));
  EXPECT_TRUE(same(coresOf(me), all));
}

// Frame threads with cores of their own choosing (set before they were marked): each gets back exactly
// those, and one kept to the workers' core alone is not moved at all.
TEST_F(WorkerCoresTest, FrameThreadsGetBackExactlyTheCoresTheyHad) {
  eng::setWorkersOnCoreOfTheirOwn(true);
  cpu_set_t pair, lastOnly, firstOnly;
  CPU_ZERO(&pair);
  CPU_SET(first, &pair);
  CPU_SET(last, &pair);
  CPU_ZERO(&lastOnly);
  CPU_SET(last, &lastOnly);
  CPU_ZERO(&firstOnly);
  CPU_SET(first, &firstOnly);
  const struct {
    const char* thread;
    // What the thread should have during the split is its own set without the last core: {first,
    // last} becomes {first}. For {last} that would leave nothing, so the set stays as it was.
    cpu_set_t had, during;
  } cases[] = {{"on the first and the last core", pair, firstOnly}, {"on the last core alone", lastOnly, lastOnly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thread);
    std::promise<pid_t> marked;
    std::promise<void> splitOver;
    cpu_set_t after{};
    std::thread frame([&] {
      ASSERT_EQ(sched_setaffinity(0, sizeof c.had, &c.had), 0);
      const eng::FrameThread mark;
      // Sent only after the mark exists, so the split below finds this thread already marked.
      marked.set_value(threadId());
      splitOver.get_future().wait();
      after = coresOf(0);
    });
    const pid_t id = marked.get_future().get();
    cpu_set_t during{};
    // Returns once the loader is idle, so the split has ended before the thread is told to read
    // its cores again.
    onLoader([&] { during = coresOf(id); });
    splitOver.set_value();
    frame.join();
    EXPECT_TRUE(same(during, c.during));
    EXPECT_TRUE(same(after, c.had));
  }
}
// A thread started by a moved frame thread while the split holds inherits its narrowed cores; marked as a
// frame thread or not, it has all of them again once the split ends.
TEST_F(WorkerCoresTest, ThreadsStartedByAMovedFrameThreadGetItsCoresBack) {
  eng::setWorkersOnCoreOfTheirOwn(true);
  const eng::FrameThread frame;
  for (const bool marked : {true, false}) {
    SCOPED_TRACE(marked ? "marked as a frame thread" : "not marked");
    std::promise<void> working, spawned, splitOver;
    std::shared_future<void> over = splitOver.get_future().share();
    cpu_set_t childDuring{}, childAfter{};
    // onLoader blocks until its job ends, so it runs on a helper thread. This one stays free to
    // start the child while the split holds.
    std::thread loader([&] {
      onLoader([&] {
        working.set_value();
        spawned.get_future().wait();
      });
    });
    // The worker is busy from here on, so this thread is already narrowed when it creates the
    // child, and a new Linux thread inherits its creator's cores.
    working.get_future().wait();
    std::promise<void> measured;
    std::thread child([&] {
      // Held in an optional outside the condition, so that the mark lasts until the thread ends.
      std::optional<eng::FrameThread> mark;
      if (marked) mark.emplace();
      childDuring = coresOf(0);
      measured.set_value();
      over.wait();
      childAfter = coresOf(0);
    });
    measured.get_future().wait();
    // The worker is released only after the child has measured, and the child reads again only
    // after the loader has gone idle. Any other order could miss the split or read before it ends.
    spawned.set_value();
    loader.join();
    splitOver.set_value();
    child.join();
    EXPECT_TRUE(same(childDuring, rest));
    EXPECT_TRUE(same(childAfter, all));
  }
}
#endif

}  // namespace
