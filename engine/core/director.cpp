#include "engine/core/director.h"

#include <mutex>

#include "engine/actions/action.h"
#include "engine/core/scheduler.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {
std::mutex& taskMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

namespace {
constexpr std::size_t kGraveyardRoom = 512;
}  // namespace

Director& Director::instance() {
  // Never destroyed: nodes held in static storage may still unregister themselves at exit.
  static Director* d = new Director();
  return *d;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      input_(std::make_unique<InputDispatcher>()) {
  // Room for a whole screen's worth of nodes removed in one frame, so that removing never allocates.
  graveyard_.reserve(kGraveyardRoom);
  burying_.reserve(kGraveyardRoom);
}

Director::~Director() = default;

void Director::runWithScene(std::unique_ptr<Scene> scene) {
  if (scene_) {
    std::unique_ptr<Scene> old = std::move(scene_);
    if (old->isRunning()) old->onExit();
    old->cleanup();
    old->doomed_ = true;
    // Possibly called from a callback of the old scene: destroyed with the frame's other removals.
    queueDestroy(NodePtr(old.release()));
  }
  scene_ = std::move(scene);
  if (scene_) scene_->onEnter();
}

void Director::setFrameSize(Size pixels) { frame_ = pixels; }

void Director::setDesignResolution(Size design, ResolutionPolicy) { design_ = design; }

Size Director::getVisibleSize() const { return design_; }

Vec2 Director::getVisibleOrigin() const { return {0.f, 0.f}; }

Vec2 Director::windowToDesign(Vec2 w) const {
  if (frame_.width <= 0.f || frame_.height <= 0.f) return {};
  return {w.x * design_.width / frame_.width, (frame_.height - w.y) * design_.height / frame_.height};
}

Vec2 Director::designToWindow(Vec2 p) const {
  if (design_.width <= 0.f || design_.height <= 0.f) return {};
  return {p.x * frame_.width / design_.width, frame_.height - p.y * frame_.height / design_.height};
}

void Director::step(double dt) {
  stepping_ = true;
  const std::uint64_t frame = frames_ + 1;
  scheduler_->setFrame(frame);
  const float fdt = static_cast<float>(dt);

  // 1. work from other threads, then queued input
  {
    std::lock_guard<std::mutex> lock(taskMutex());
    runningTasks_.swap(mainThreadTasks_);
  }
  for (std::size_t i = 0; i < runningTasks_.size(); ++i) runningTasks_[i]();
  runningTasks_.clear();
  input_->dispatchQueued();

  if (!paused_) {
    // 2. actions, 3. per-frame callbacks, 4. interval timers
    actions_->run(fdt, frame);
    scheduler_->runUpdates(fdt, frame);
    scheduler_->runTimers(fdt, frame);
  }

  // 5. frame hooks (finished background work)
  walkingHooks_ = true;
  for (std::size_t i = 0; i < hooks_.size(); ++i) {
    if (hooks_[i].id != 0) hooks_[i].fn();
  }
  walkingHooks_ = false;
  std::erase_if(hooks_, [](const Hook& h) { return h.id == 0; });
  if (!hooksAdded_.empty()) {
    for (Hook& h : hooksAdded_)
      if (h.id != 0) hooks_.push_back(std::move(h));
    hooksAdded_.clear();
  }

  // 6. removed nodes
  destroyPending();

  // 7. drawing
  if (animating_ && renderer_) drawScene();

  ++frames_;
  time_ += dt;
  stepping_ = false;
  scheduler_->setFrame(frames_);
}

void Director::drawScene() {
  if (!renderer_) return;
  renderer_->beginFrame(Color3B{0, 0, 0});
  if (scene_) scene_->visit(*renderer_, Affine{}, 1.f);
  renderer_->endFrame();
}

int Director::addFrameHook(std::function<void()> hook) {
  const int id = nextHookId_++;
  if (walkingHooks_)
    hooksAdded_.push_back(Hook{id, std::move(hook)});
  else
    hooks_.push_back(Hook{id, std::move(hook)});
  return id;
}

void Director::removeFrameHook(int id) {
  if (id == 0) return;
  for (Hook& h : hooksAdded_)
    if (h.id == id) h.id = 0;
  for (Hook& h : hooks_)
    if (h.id == id) h.id = 0;  // erased after the walk: the hook may be running right now
  if (!walkingHooks_) std::erase_if(hooks_, [](const Hook& h) { return h.id == 0; });
}

void Director::postToMainThread(std::function<void()> task) {
  if (!task) return;
  std::lock_guard<std::mutex> lock(taskMutex());
  mainThreadTasks_.push_back(std::move(task));
}

void Director::queueDestroy(NodePtr node) {
  if (node) graveyard_.push_back(std::move(node));
}

void Director::destroyPending() {
  // Destructors may remove further nodes; bounded so a faulty destructor cannot spin forever.
  for (int round = 0; round < 16 && !graveyard_.empty(); ++round) {
    burying_.swap(graveyard_);
    burying_.clear();
  }
}

void Director::reset() {
  if (scene_) {
    if (scene_->isRunning()) scene_->onExit();
    scene_->cleanup();
    scene_.reset();
  }
  destroyPending();
  graveyard_.clear();
  scheduler_->clear();
  actions_->clear();
  input_->clear();
  hooks_.clear();
  hooksAdded_.clear();
  {
    std::lock_guard<std::mutex> lock(taskMutex());
    mainThreadTasks_.clear();
  }
  runningTasks_.clear();
  renderer_ = nullptr;
  frame_ = Size{720.f, 1280.f};
  design_ = Size{720.f, 1280.f};
  interval_ = 1.0 / 60.0;
  paused_ = false;
  animating_ = true;
  frames_ = 0;
  time_ = 0.0;
  stepping_ = false;
  scheduler_->setFrame(0);
}

}  // namespace eng
