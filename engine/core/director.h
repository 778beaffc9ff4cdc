#pragma once
// The frame loop: one running scene, the design resolution, pause and resume, and the order inside a frame:
//   1. queued input (touches, keys, platform requests) is dispatched;
//   2. actions advance;
//   3. per-frame callbacks run;
//   4. interval timers run;
//   5. finished background loads are delivered (frame hooks);
//   6. nodes removed during the frame are destroyed;
//   7. the scene is drawn (when a renderer is set and the drawing loop runs).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace eng {

class Scheduler;
class ActionManager;
class InputDispatcher;
class Renderer;

enum class ResolutionPolicy { ExactFit };

class Director {
 public:
  static Director& instance();

  // Runs `scene` as the one running scene (replacing any earlier one, which is destroyed).
  void runWithScene(std::unique_ptr<Scene> scene);
  Scene* getRunningScene() const { return scene_.get(); }

  // Window size in pixels; with exact fit the design area is stretched to it, x and y independently.
  void setFrameSize(Size pixels);
  Size getFrameSize() const { return frame_; }
  void setDesignResolution(Size design, ResolutionPolicy policy);
  Size getDesignSize() const { return design_; }
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;
  // Window point (pixels, origin top left) to design point (origin bottom left).
  Vec2 windowToDesign(Vec2 window) const;
  Vec2 designToWindow(Vec2 design) const;

  void setAnimationInterval(double seconds) { interval_ = seconds; }
  double getAnimationInterval() const { return interval_; }

  // Pauses / resumes every timer and action.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool isPaused() const { return paused_; }
  // Stops / starts the drawing loop (frames still step; nothing is drawn).
  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }

  // One frame of dt seconds.
  void step(double dt);
  // Draws the running scene with the renderer now (also used for screenshots).
  void drawScene();

  std::uint64_t getFrameCount() const { return frames_; }
  // The number of the frame being stepped (getFrameCount() + 1 inside step, getFrameCount() between
  // frames): timers and actions created now start on the frame after it.
  std::uint64_t currentFrame() const { return stepping_ ? frames_ + 1 : frames_; }
  bool isStepping() const { return stepping_; }
  double getTotalTime() const { return time_; }

  void setRenderer(Renderer* r) { renderer_ = r; }
  Renderer* getRenderer() const { return renderer_; }

  // Phase 5 of the frame: hooks that deliver finished background work on the main thread.
  int addFrameHook(std::function<void()> hook);
  void removeFrameHook(int id);
  // Phase 1: work handed over by other threads (platform requests), run on the main thread.
  void postToMainThread(std::function<void()> task);

  Scheduler& scheduler() { return *scheduler_; }
  ActionManager& actions() { return *actions_; }
  InputDispatcher& input() { return *input_; }

  // Takes a removed node; it is destroyed in phase 6 of the current frame (or at the next step).
  void queueDestroy(NodePtr node);

  // Destroys the scene and every pending node, clears timers, actions, listeners and hooks, and restores
  // the defaults (used between tests and at exit).
  void reset();

 private:
  Director();
  ~Director();
  void destroyPending();

  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<ActionManager> actions_;
  std::unique_ptr<InputDispatcher> input_;
  std::vector<NodePtr> graveyard_;
  std::vector<NodePtr> burying_;
  struct Hook {
    int id;
    std::function<void()> fn;
  };
  std::vector<Hook> hooks_;
  int nextHookId_ = 1;
  std::vector<std::function<void()>> mainThreadTasks_;  // guarded by a mutex in the implementation
  std::vector<std::function<void()>> runningTasks_;     // the batch being run (keeps its capacity)
  std::vector<Hook> hooksAdded_;                         // hooks added while the hooks are being walked
  bool walkingHooks_ = false;
  bool stepping_ = false;
  Renderer* renderer_ = nullptr;
  Size frame_{720.f, 1280.f};
  Size design_{720.f, 1280.f};
  double interval_ = 1.0 / 60.0;
  bool paused_ = false;
  bool animating_ = true;
  std::uint64_t frames_ = 0;
  double time_ = 0.0;
};

}  // namespace eng
