#pragma once
// Work too long for a frame (a search, say) runs on one worker thread; what it found is handed back to the
// main thread through Director::postToMainThread, so its completion runs at the start of a later frame
// step, never in the middle of one. Work must not touch the node tree: it gets copies and answers a
// completion that carries its result.
#include <cstddef>
#include <functional>
#include <memory>

namespace eng {

class BackgroundWork {
 public:
  // Runs off the main thread; answers what to run on the main thread afterwards (may be empty).
  using Work = std::function<std::function<void()>()>;

  enum class Mode {
    Worker,         // on the worker thread; the completion runs in the first frame step after it finished
    Deterministic,  // at once on the caller's thread, the completion in the next frame step, so the frame
                    // an answer arrives on never depends on machine speed (the headless runner, tests)
  };

  static BackgroundWork& instance();

  void run(Work work);
  void setMode(Mode mode);
  Mode getMode() const;
  // Blocks until every work handed over so far has finished and posted its completion.
  void waitIdle();

  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

 private:
  BackgroundWork();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
