#pragma once
// Decoded pictures by resource name. Synchronous loads decode at once; asynchronous loads decode on one
// worker thread and their completions run on the main thread, in phase 5 of the frame step (a frame hook),
// in the order the pictures finished. Everything but the worker is main-thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "engine/assets/texture.h"

namespace eng {

class TextureCache {
 public:
  using Done = std::function<void(std::shared_ptr<Texture>)>;

  // How asynchronous loads decode.
  enum class AsyncMode {
    Worker,         // on the worker thread; delivered in the first frame step after they finished
    Deterministic,  // decoded inside the next frame step and delivered in it (the headless runner: the
                    // frame a completion arrives on then never depends on machine speed)
  };

  static TextureCache& instance();

  // Loads now (or answers the cached texture). Null when the picture is missing or does not decode.
  std::shared_ptr<Texture> addImage(std::string_view name);
  // Loads in the background; `done` runs on the main thread inside a later frame step with the texture,
  // or null when it is missing or does not decode. A picture already cached is delivered at the next step.
  void addImageAsync(std::string_view name, Done done);
  // The cached texture, or null (never loads).
  std::shared_ptr<Texture> getTextureForKey(std::string_view name) const;
  // The resource name a texture was loaded from.
  std::string getFilePath(const Texture& texture) const;

  void removeTexture(std::string_view name);
  // Forgets every texture. Loads still pending are abandoned: their completions are dropped, never run.
  void removeAll();
  // removeAll, and waits for the worker to go idle (tests and benchmarks start from a known state).
  void clear();

  void setAsyncMode(AsyncMode mode);
  AsyncMode getAsyncMode() const;
  // On: a load on the main thread (synchronous, or asynchronous in the deterministic mode) reads the
  // picture's size only and its pixels are decoded when something first draws it (a host without a
  // renderer, such as the headless runner, then decodes nothing); the worker still decodes what it is
  // given. A picture whose body turns out damaged then draws as nothing. Off (the default): decoded when
  // loaded.
  void setDecodeOnDemand(bool on);
  bool getDecodeOnDemand() const;
  // On (a host drawing in real time): a picture whose pixels a draw asks for is decoded on the worker (and
  // made into the renderer's own form, for a renderer that has one), and the draws leave it out until it
  // is (see Texture::pixelsForDrawing, takePrepared), so no frame waits for a decode or a conversion.
  // Off (the default): the draw decodes it at once.
  void setDecodeOffMainThread(bool on);
  // Loads a picture as addImage does and, when decodes are off the main thread, starts its decode on the
  // worker now (and its conversion, with a preparer installed): a host calls it for the first screen's
  // pictures before its window is made, so the decode runs while the window opens instead of after the
  // first draw. Otherwise the same as addImage.
  void decodeAhead(std::string_view name);
  // For a picture of the whole frame (a screenshot): waits for the pictures the draws left out since the
  // last call and answers whether there were any, in which case the frame is to be drawn again.
  bool waitForDeferredPictures();
  // Finds the pictures in the folder and reads their sizes from their headers on the worker, ahead of an
  // addImage of each that would do so on the main thread: that addImage then only makes the texture (the
  // same texture, and for a missing or damaged picture the same failure and line, as without). It applies
  // to pictures decoded on demand from the folder (no host reader); otherwise, and without a worker, it
  // does nothing. removeAll forgets the lookups.
  void lookUpInBackground(std::vector<std::string> names);
  // Runs `task` on the worker, after what it was given before (so work queued ahead of an asynchronous
  // load is done before that load's completion runs). False, and `task` is not run, when asynchronous
  // loads do not use the worker (the deterministic mode). The task must touch nothing of the main
  // thread's; it is dropped unrun when the cache is destroyed first.
  bool runOnWorker(std::function<void()> task);
  // Waits until the worker has done all it was given (a benchmark replaying the game's background loads
  // so that each arrives in the frame after its request, as the runner has them).
  void waitForWorker();
  // What the worker has spent since the process started: pictures loaded, decoded or prepared for drawing,
  // and the time it took (its own thread's CPU time, and wall time). Main thread.
  struct WorkerTime {
    std::uint64_t jobs = 0;
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
  };
  WorkerTime workerTime() const;
  // Asynchronous requests whose completion has not run yet.
  std::size_t pendingCount() const;
  std::size_t cachedCount() const;

  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

 private:
  TextureCache();
  static void decodeInBackground(std::shared_ptr<const Texture> texture, PicturePreparer prepare);
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace eng
