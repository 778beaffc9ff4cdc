#include "engine/assets/texture_cache.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture.h"
#include "engine/core/director.h"
#include "engine/core/worker_cores.h"
#include "engine/platform/log.h"

namespace eng {

namespace {

// Set by hosts: pictures loaded on the main thread are then only read for their size, and decoded by
// whatever draws them first. (The worker still decodes what it is given: that is off the main thread.)
std::atomic<bool> gOnDemand{false};

std::shared_ptr<Texture> fromBytes(const std::string& name, std::vector<std::uint8_t> bytes, bool lazy) {
  if (lazy) {
    int w = 0, h = 0;
    if (!readPngSize(bytes.data(), bytes.size(), w, h)) return nullptr;
    return Texture::decodedOnDemand(name, w, h, std::move(bytes));
  }
  return decodePngTexture(name, bytes.data(), bytes.size());
}

// A picture decoded on demand from the folder is read then: now only its header is, for the size.
std::shared_ptr<Texture> decodeFile(const std::string& name, const std::string& path, bool lazy) {
  if (path.empty()) return nullptr;
  if (lazy) {
    const std::vector<std::uint8_t> header = readFileBytes(path, kPngHeaderBytes);
    int w = 0, h = 0;
    if (!readPngSize(header.data(), header.size(), w, h)) return nullptr;
    return Texture::decodedOnDemandFromFile(name, w, h, path);
  }
  return fromBytes(name, readFileBytes(path), false);
}

struct Job {
  std::uint64_t generation;
  std::string name;
  std::string path;   // in the resource folder
  std::string bytes;  // read through the host's resource reader, on the main thread (then no path)
  // Or a loaded picture whose pixels a draw asked for: decoded (and with `prepare`, made into the
  // renderer's form), and nothing delivered (the draw that asks next finds them).
  std::shared_ptr<const Texture> decode = nullptr;
  PicturePreparer prepare = nullptr;
  // Or other work of the main thread's to do off it (runOnWorker): nothing decoded, nothing delivered.
  std::function<void()> task = nullptr;
};

// `onMainThread`: the load happens on the main thread, where decoding on demand applies. On the worker
// the picture is decoded at once, but in the on-demand mode it keeps its bytes as well, so a renderer
// can still drop the pixels once it has its own copy; with a preparer installed it is made into the
// renderer's form instead, and only that is kept.
std::shared_ptr<Texture> decodeJob(const Job& job, bool onMainThread) {
  const bool onDemand = gOnDemand.load(std::memory_order_relaxed);
  std::shared_ptr<Texture> t;
  if (job.path.empty()) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(job.bytes.data());
    t = fromBytes(job.name, std::vector<std::uint8_t>(b, b + job.bytes.size()), onDemand);
  } else {
    t = decodeFile(job.name, job.path, onDemand);
  }
  if (t && onDemand && !onMainThread) {
    if (PicturePreparer prepare = installedPicturePreparer()) {
      t->prepareOffMainThread(prepare);
    } else {
      (void)t->pixels();
    }
  }
  return t;
}

// Where a picture comes from: the host's reader (its bytes, read now) or the folder (a path to read later).
// False when neither has it.
bool locate(std::string_view name, std::string& path, std::string& bytes) {
  FileUtils& files = FileUtils::instance();
  if (files.getReader() != nullptr) {
    bytes = files.getContents(name);  // the reader first, then the folder
    return !bytes.empty();
  }
  path = files.fullPath(name);
  return !path.empty();
}

struct Result {
  std::uint64_t generation;
  std::string name;
  std::shared_ptr<Texture> texture;
};

// What the worker and the main thread share; every field under `mutex`. The worker holds its own
// reference, so nothing it touches is freed while it runs.
struct Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Job> jobs;
  std::vector<Result> results;
  bool busy = false;
  bool stop = false;
  TextureCache::WorkerTime spent;
};

double threadCpuSeconds() {
#ifdef CLOCK_THREAD_CPUTIME_ID
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0) return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
#endif
  return 0.0;
}

void workerLoop(std::shared_ptr<Shared> shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->wake.wait(lock, [&] { return shared->stop || !shared->jobs.empty(); });
    if (shared->stop) return;
    Job job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    shared->busy = true;
    lock.unlock();
    workerHasWork(true);
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuSeconds();
    std::shared_ptr<Texture> texture;
    const bool forDraw = job.decode != nullptr;  // nothing delivered: the draw that asks next finds it
    const bool isTask = job.task != nullptr;
    if (isTask) {
      job.task();
      job.task = nullptr;
    } else if (forDraw) {
      if (job.prepare != nullptr) {
        job.decode->prepareOffMainThread(job.prepare);
      } else {
        (void)job.decode->pixels();
      }
      job.decode = nullptr;
    } else {
      texture = decodeJob(job, false);
    }
    const double cpu = threadCpuSeconds() - cpu0;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall0;
    lock.lock();
    shared->spent.jobs += 1;
    shared->spent.cpuSeconds += cpu;
    shared->spent.wallSeconds += wall.count();
    if (!forDraw && !isTask) shared->results.push_back(Result{job.generation, std::move(job.name), std::move(texture)});
    shared->busy = false;
    if (shared->jobs.empty()) {
      workerHasWork(false);
      shared->idle.notify_all();
    }
  }
}

}  // namespace

// Pictures looked up on the worker (lookUpInBackground): where each is and its size, once `done`.
struct LookUps {
  struct Found {
    std::string path;  // empty: not found, or no PNG header
    int width = 0, height = 0;
  };
  std::atomic<bool> done{false};
  std::map<std::string, Found, std::less<>> pictures;
};

// Main-thread state. The frame hook holds only a weak reference, so a hook that outlives the cache (at
// exit) does nothing.
struct TextureCache::Impl {
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;
  // Callbacks waiting for a picture in flight, by name (one decode serves every request of a name).
  std::map<std::string, std::vector<Done>, std::less<>> waiting;
  // Requests answered without decoding (already cached, or missing), delivered at the next step.
  struct Ready {
    std::uint64_t generation;
    std::shared_ptr<Texture> texture;
    Done done;
  };
  std::vector<Ready> ready;
  std::vector<Job> deterministicJobs;
  std::vector<std::shared_ptr<LookUps>> lookUps;
  std::uint64_t generation = 1;
  AsyncMode mode = AsyncMode::Worker;
  bool hookAlive = false;
  int hookId = 0;

  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  std::thread worker;

  void queue(Job job) {
    if (!worker.joinable()) worker = std::thread(workerLoop, shared);
    {
      std::lock_guard lock(shared->mutex);
      shared->jobs.push_back(std::move(job));
    }
    shared->wake.notify_one();
  }

  // Destroyed when the director drops the hook (removeFrameHook, or Director::reset between tests); the
  // cache then registers a new hook at its next asynchronous request.
  struct HookToken {
    std::weak_ptr<Impl> impl;
    ~HookToken() {
      if (auto p = impl.lock()) {
        p->hookAlive = false;
        p->hookId = 0;
      }
    }
  };

  std::size_t pending() const {
    std::size_t n = ready.size();
    for (const auto& [name, list] : waiting) n += list.size();
    return n;
  }

  void deliver(Result& r) {
    if (r.generation != generation) return;  // abandoned by removeAll
    auto it = waiting.find(r.name);
    if (it == waiting.end()) return;
    std::vector<Done> callbacks = std::move(it->second);
    waiting.erase(it);
    std::shared_ptr<Texture> texture = r.texture;
    if (texture) {
      // A synchronous load of the same name may have landed first: hand out that one, so every user
      // shares a single texture.
      auto [pos, inserted] = textures.emplace(r.name, texture);
      if (!inserted) texture = pos->second;
    } else {
      logf(LogLevel::Warning, "texture: cannot load %s (missing or not a PNG picture); check the resource.",
           r.name.c_str());
    }
    std::uint64_t gen = generation;
    for (auto& done : callbacks) {
      if (gen != generation) return;  // a completion called removeAll: the rest are abandoned too
      if (done) done(texture);
    }
  }

  // Phase 5 of the frame step.
  void onFrame() {
    if (!deterministicJobs.empty()) {
      std::vector<Job> jobs;
      jobs.swap(deterministicJobs);
      for (auto& job : jobs) {
        if (job.generation != generation) continue;
        Result r{job.generation, job.name, decodeJob(job, true)};
        deliver(r);
      }
    }
    std::vector<Result> results;
    {
      std::lock_guard lock(shared->mutex);
      results.swap(shared->results);
    }
    for (auto& r : results) deliver(r);
    if (!ready.empty()) {
      std::vector<Ready> now;
      now.swap(ready);
      for (auto& r : now) {
        if (r.generation != generation) break;
        if (r.done) r.done(r.texture);
      }
    }
  }
};

TextureCache::TextureCache() : impl_(std::make_shared<Impl>()) {}

TextureCache::~TextureCache() {
  installBackgroundDecoder(nullptr);
  {
    std::lock_guard lock(impl_->shared->mutex);
    impl_->shared->stop = true;
    impl_->shared->jobs.clear();
  }
  impl_->shared->wake.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
}

TextureCache& TextureCache::instance() {
  static TextureCache cache;
  return cache;
}

std::shared_ptr<Texture> TextureCache::addImage(std::string_view name) {
  auto it = impl_->textures.find(name);
  if (it != impl_->textures.end()) return it->second;
  if (gOnDemand && FileUtils::instance().getReader() == nullptr) {
    // A picture the worker has found makes its texture without touching the folder; one it did not find
    // (or has not got to) is looked up here, as ever, and fails here with its line.
    for (const std::shared_ptr<LookUps>& l : impl_->lookUps) {
      if (!l->done.load(std::memory_order_acquire)) continue;
      auto found = l->pictures.find(name);
      if (found == l->pictures.end() || found->second.path.empty()) continue;
      auto texture = Texture::decodedOnDemandFromFile(std::string(name), found->second.width, found->second.height,
                                                      found->second.path);
      impl_->textures.emplace(std::string(name), texture);
      return texture;
    }
  }
  Job job{0, std::string(name), {}, {}};
  std::shared_ptr<Texture> texture = locate(name, job.path, job.bytes) ? decodeJob(job, true) : nullptr;
  if (!texture) {
    logf(LogLevel::Warning, "texture: cannot load %.*s (missing or not a PNG picture); check the resource.",
         static_cast<int>(name.size()), name.data());
    return nullptr;
  }
  impl_->textures.emplace(std::string(name), texture);
  return texture;
}

void TextureCache::addImageAsync(std::string_view name, Done done) {
  Impl& m = *impl_;
  if (!m.hookAlive) {
    auto token = std::make_shared<Impl::HookToken>();
    token->impl = impl_;
    std::weak_ptr<Impl> weak = impl_;
    m.hookAlive = true;  // before the call: the token must be able to clear it again
    m.hookId = Director::instance().addFrameHook([weak, token] {
      if (auto p = weak.lock()) p->onFrame();
    });
  }
  if (auto it = m.textures.find(name); it != m.textures.end()) {
    m.ready.push_back(Impl::Ready{m.generation, it->second, std::move(done)});
    return;
  }
  if (auto it = m.waiting.find(name); it != m.waiting.end()) {
    it->second.push_back(std::move(done));
    return;
  }
  std::string path, bytes;
  if (!locate(name, path, bytes)) {
    logf(LogLevel::Warning, "texture: cannot load %.*s (missing); check the resource.",
         static_cast<int>(name.size()), name.data());
    m.ready.push_back(Impl::Ready{m.generation, nullptr, std::move(done)});
    return;
  }
  std::string key(name);
  m.waiting[key].push_back(std::move(done));
  Job job{m.generation, std::move(key), std::move(path), std::move(bytes)};
  if (m.mode == AsyncMode::Deterministic) {
    m.deterministicJobs.push_back(std::move(job));
    return;
  }
  m.queue(std::move(job));
}

void TextureCache::lookUpInBackground(std::vector<std::string> names) {
  if (impl_->mode != AsyncMode::Worker || !gOnDemand || FileUtils::instance().getReader() != nullptr) return;
  auto lookUps = std::make_shared<LookUps>();
  for (std::string& name : names) lookUps->pictures.emplace(std::move(name), LookUps::Found{});
  runOnWorker([lookUps, root = FileUtils::instance().getResourceRoot()] {
    for (auto& [name, found] : lookUps->pictures) {
      // As decodeFile reads a picture decoded on demand: its path, then its header for the size.
      std::string path = FileUtils::fullPathUnder(root, name);
      if (path.empty()) continue;
      const std::vector<std::uint8_t> header = readFileBytes(path, kPngHeaderBytes);
      if (!readPngSize(header.data(), header.size(), found.width, found.height)) continue;
      found.path = std::move(path);
    }
    lookUps->done.store(true, std::memory_order_release);
  });
  impl_->lookUps.push_back(std::move(lookUps));
}

bool TextureCache::runOnWorker(std::function<void()> task) {
  if (impl_->mode != AsyncMode::Worker || !task) return false;
  Job job{impl_->generation, {}, {}, {}};
  job.task = std::move(task);
  impl_->queue(std::move(job));
  return true;
}

std::shared_ptr<Texture> TextureCache::getTextureForKey(std::string_view name) const {
  auto it = impl_->textures.find(name);
  return it == impl_->textures.end() ? nullptr : it->second;
}

std::string TextureCache::getFilePath(const Texture& texture) const { return texture.getPath(); }

void TextureCache::removeTexture(std::string_view name) {
  auto it = impl_->textures.find(name);
  if (it != impl_->textures.end()) impl_->textures.erase(it);
  // Its next load looks for the file again (a lookup still running is left alone: it is the worker's).
  for (const std::shared_ptr<LookUps>& l : impl_->lookUps) {
    if (!l->done.load(std::memory_order_acquire)) continue;
    if (auto found = l->pictures.find(name); found != l->pictures.end()) l->pictures.erase(found);
  }
}

void TextureCache::removeAll() {
  Impl& m = *impl_;
  ++m.generation;
  m.textures.clear();
  m.waiting.clear();
  m.ready.clear();
  m.deterministicJobs.clear();
  m.lookUps.clear();
  std::lock_guard lock(m.shared->mutex);
  // Loads are abandoned; pictures that draws handed over are still decoded and tasks still run (they
  // wait for nothing else, and their owners may be waiting for them).
  std::erase_if(m.shared->jobs, [](const Job& job) { return job.decode == nullptr && job.task == nullptr; });
  m.shared->results.clear();  // a decode in progress still lands, with the old generation, and is dropped
}

void TextureCache::clear() {
  removeAll();
  waitForWorker();
  std::lock_guard lock(impl_->shared->mutex);
  impl_->shared->results.clear();
}

void TextureCache::waitForWorker() {
  std::unique_lock lock(impl_->shared->mutex);
  impl_->shared->idle.wait(lock, [&] { return !impl_->shared->busy && impl_->shared->jobs.empty(); });
}

void TextureCache::decodeInBackground(std::shared_ptr<const Texture> texture, PicturePreparer prepare) {
  instance().impl_->queue(Job{0, {}, {}, {}, std::move(texture), prepare});
}

TextureCache::WorkerTime TextureCache::workerTime() const {
  std::lock_guard lock(impl_->shared->mutex);
  return impl_->shared->spent;
}

void TextureCache::setDecodeOffMainThread(bool on) { installBackgroundDecoder(on ? &decodeInBackground : nullptr); }

void TextureCache::decodeAhead(std::string_view name) {
  if (std::shared_ptr<Texture> texture = addImage(name)) texture->decodeAhead();
}

bool TextureCache::waitForDeferredPictures() {
  if (takeDeferredDraws() == 0) return false;
  waitForWorker();
  return true;
}

void TextureCache::setAsyncMode(AsyncMode mode) { impl_->mode = mode; }
void TextureCache::setDecodeOnDemand(bool on) { gOnDemand = on; }
bool TextureCache::getDecodeOnDemand() const { return gOnDemand; }
TextureCache::AsyncMode TextureCache::getAsyncMode() const { return impl_->mode; }
std::size_t TextureCache::pendingCount() const { return impl_->pending(); }
std::size_t TextureCache::cachedCount() const { return impl_->textures.size(); }

}  // namespace eng
