/*
 * Queues work for one thread and hands each result to the Director as a main-thread task. run()
 * executes the work on the spot or queues it and wakes loop(), which takes items in arrival order.
 * One mutex guards the queue and the flags that loop(), waitIdle() and the destructor share.
 */
#include "engine/core/background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/director.h"
#include "engine/core/worker_cores.h"

namespace eng {

struct BackgroundWork::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Work> queue;
  bool busy = false;
  bool stop = false;
  Mode mode = Mode::Worker;
  std::thread worker;

  static void post(std::function<void()> done) {
    if (done) Director::instance().postToMainThread(std::move(done));
  }

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stop || !queue.empty(); });
      if (stop) return;
      Work work = std::move(queue.front());
      queue.pop_front();
      // Set before the lock is released, so waitIdle() does not take an empty queue for finished
      // work.
      busy = true;
      lock.unlock();
      workerHasWork(true);
      // Runs unlocked, so work may itself call run(); posting before busy clears means waitIdle()
      // cannot return ahead of the completion.
      post(work());
      lock.lock();
      busy = false;
      if (queue.empty()) {
        workerHasWork(false);
        idle.notify_all();
      }
    }
  }
};

BackgroundWork::BackgroundWork() : impl_(std::make_unique<Impl>()) {}

BackgroundWork::~BackgroundWork() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
    // Work not yet started is dropped; one already running still finishes before the join returns.
    impl_->queue.clear();
  }
  impl_->wake.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
}

BackgroundWork& BackgroundWork::instance() {
  static BackgroundWork work;
  return work;
}

void BackgroundWork::run(Work work) {
  if (!work) return;
#if LUMO_NO_THREADS
  // A build without threads (the web page) does the work at once; its completion still comes in a frame.
  const bool now = true;
#else
  const bool now = impl_->mode == Mode::Deterministic;
#endif
  if (now) {
    Impl::post(work());
    return;
  }
  {
    std::lock_guard lock(impl_->mutex);
    // Started by the first queued work, under the lock so two callers cannot both create it.
    if (!impl_->worker.joinable()) impl_->worker = std::thread([this] { impl_->loop(); });
    impl_->queue.push_back(std::move(work));
  }
  impl_->wake.notify_one();
}

void BackgroundWork::setMode(Mode mode) { impl_->mode = mode; }
BackgroundWork::Mode BackgroundWork::getMode() const { return impl_->mode; }

void BackgroundWork::waitIdle() {
  std::unique_lock lock(impl_->mutex);
  impl_->idle.wait(lock, [this] { return impl_->queue.empty() && !impl_->busy; });
}

}  // namespace eng
