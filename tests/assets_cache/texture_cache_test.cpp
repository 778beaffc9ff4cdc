#include "engine/assets/texture_cache.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "engine/assets/file_utils.h"
#include "engine/assets/texture.h"
#include "engine/core/director.h"
#include "engine/platform/services.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/found.h"

namespace {

using lumo_test::found;

// A w x h picture whose every pixel encodes its index, so a mix-up of pictures or rows shows.
std::vector<std::uint8_t> pattern(int w, int h, int seed) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) {
    px[i * 4 + 0] = static_cast<std::uint8_t>(i);
    px[i * 4 + 1] = static_cast<std::uint8_t>(i >> 8);
    px[i * 4 + 2] = static_cast<std::uint8_t>(seed);
    px[i * 4 + 3] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 255 - seed);  // some fully transparent
  }
  return px;
}

// A renderer's own form for these tests: the straight pixels it was made from and the thread that made it.
struct CopiedForm final : eng::PreparedPicture {
  std::vector<std::uint8_t> rgba;
  std::thread::id madeOn;
};
std::unique_ptr<eng::PreparedPicture> copyForm(const std::uint8_t* rgba, int w, int h) {
  auto form = std::make_unique<CopiedForm>();
  form->rgba.assign(rgba, rgba + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  form->madeOn = std::this_thread::get_id();
  return form;
}
// Another renderer's form (its conversion differs).
std::unique_ptr<eng::PreparedPicture> otherForm(const std::uint8_t*, int, int) {
  return std::make_unique<CopiedForm>();
}
const CopiedForm& formOf(const std::unique_ptr<eng::PreparedPicture>& p) { return static_cast<const CopiedForm&>(*p); }

class TextureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::instance().reset();
    eng::TextureCache::instance().clear();
    eng::TextureCache::instance().setAsyncMode(eng::TextureCache::AsyncMode::Worker);
    eng::TextureCache::instance().setDecodeOnDemand(false);
    savedRoot_ = eng::FileUtils::instance().getResourceRoot();
    eng::FileUtils::instance().setResourceRoot(dir.path());
    eng::installLog(&log);
  }
  void TearDown() override {
    eng::TextureCache::instance().setDecodeOffMainThread(false);
    eng::installPicturePreparer(nullptr);
    eng::TextureCache::instance().clear();
    eng::Director::instance().reset();
    eng::FileUtils::instance().setResourceRoot(savedRoot_);
    eng::installLog(nullptr);
  }
  std::string writePicture(const std::string& name, int w, int h, int seed) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    auto px = pattern(w, h, seed);
    EXPECT_TRUE(eng::writePngFile(dir.file(name), w, h, px.data()));
    return name;
  }
  // A real picture (also written, as "whole.png") cut in half: its size reads, its body does not decode.
  void writeCutPicture(const std::string& name) {
    writePicture("whole.png", 30, 30, 1);
    const std::string bytes = lumo_test::readFile(dir.file("whole.png"));
    lumo_test::writeFile(dir.file(name), bytes.substr(0, bytes.size() / 2));
  }
  // Steps frames until `done()` or a generous bound; true when it came.
  template <typename F>
  bool stepUntil(F done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
      inStep = true;
      eng::Director::instance().step(1.0 / 60.0);
      inStep = false;
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  lumo_test::TempDir dir;
  eng::RecordingLog log;
  bool inStep = false;
  std::string savedRoot_;
};

TEST_F(TextureCacheTest, DecodesPngToStraightRgbaAndCachesByName) {
  writePicture("stars/red.png", 7, 5, 40);
  auto& cache = eng::TextureCache::instance();
  auto t = cache.addImage("stars/red.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getWidth(), 7);
  EXPECT_EQ(t->getHeight(), 5);
  EXPECT_EQ(t->pixels(), pattern(7, 5, 40));  // straight alpha: colour kept under alpha 0
  EXPECT_EQ(cache.getFilePath(*t), "stars/red.png");
  EXPECT_EQ(cache.addImage("stars/red.png"), t);
  EXPECT_EQ(cache.getTextureForKey("stars/red.png"), t);
  auto again = cache.addImage("./stars/red.png");  // another name is another entry
  EXPECT_NE(again->getId(), t->getId());
  cache.removeAll();
  EXPECT_EQ(cache.getTextureForKey("stars/red.png"), nullptr);
  EXPECT_NE(cache.addImage("stars/red.png"), t);
}

TEST_F(TextureCacheTest, MissingOrUndecodablePicturesAreNullWithALogLine) {
  lumo_test::writeFile(dir.file("bad.png"), "\x89PNG\r\n\x1a\n garbage after the signature");
  lumo_test::writeFile(dir.file("text.png"), "just text");
  auto& cache = eng::TextureCache::instance();
  for (const char* name : {"missing.png", "bad.png", "text.png", "../escape.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(cache.addImage(name), nullptr);
    EXPECT_EQ(log.take().size(), 1u);
  }
  writeCutPicture("cut.png");  // a truncated real picture as well
  EXPECT_EQ(cache.addImage("cut.png"), nullptr);
  EXPECT_EQ(cache.cachedCount(), 0u);
}

// Without a renderer nothing needs pixels: on demand, a load reads the size only, and the first look at the
// pixels (what a renderer does when it draws) decodes them, the same as a load that decodes at once.
TEST_F(TextureCacheTest, OnDemandLoadsDecodeWhenFirstDrawn) {
  writePicture("stars/red.png", 7, 5, 40);
  writeCutPicture("cut.png");
  auto& cache = eng::TextureCache::instance();
  cache.setDecodeOnDemand(true);
  auto t = cache.addImage("stars/red.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getWidth(), 7);
  EXPECT_EQ(t->getHeight(), 5);
  EXPECT_FALSE(t->isDecoded());
  EXPECT_EQ(t->pixels(), pattern(7, 5, 40));
  EXPECT_TRUE(t->isDecoded());
  t->releasePixels();  // a renderer has its copy: the picture is held once, and decodes again if asked
  EXPECT_FALSE(t->isDecoded());
  EXPECT_EQ(t->pixels(), pattern(7, 5, 40));
  EXPECT_EQ(cache.addImage("text.png"), nullptr);  // no picture at all: refused at once, as before
  auto cut = cache.addImage("cut.png");  // a damaged body is only found when drawn: it draws as nothing
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->getWidth(), 30);
  EXPECT_TRUE(cut->pixels().empty());

  cache.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  std::shared_ptr<eng::Texture> async;
  cache.addImageAsync("whole.png", [&](std::shared_ptr<eng::Texture> got) { async = std::move(got); });
  eng::Director::instance().step(1.0 / 60.0);
  ASSERT_NE(async, nullptr);
  EXPECT_FALSE(async->isDecoded());
  EXPECT_EQ(async->pixels(), pattern(30, 30, 1));

  cache.removeAll();  // the worker decodes at once, and keeps the bytes to decode again
  cache.setAsyncMode(eng::TextureCache::AsyncMode::Worker);
  async = nullptr;
  cache.addImageAsync("whole.png", [&](std::shared_ptr<eng::Texture> got) { async = std::move(got); });
  ASSERT_TRUE(stepUntil([&] { return async != nullptr; }));
  EXPECT_TRUE(async->isDecoded());
  async->releasePixels();
  EXPECT_EQ(async->pixels(), pattern(30, 30, 1));

  cache.setDecodeOnDemand(false);  // decoded at load: a release keeps the pixels, nothing could remake them
  auto eager = cache.addImage("stars/red.png");
  eager->releasePixels();
  EXPECT_TRUE(eager->isDecoded());
  EXPECT_EQ(eager->pixels(), pattern(7, 5, 40));
}

// A host drawing in real time (the desktop) hands a picture's decode to the worker at its first draw and
// leaves it out of the frames drawn meanwhile; a screenshot waits for it. Without that the draw decodes.
TEST_F(TextureCacheTest, DrawsHandDecodesToTheWorkerAndLeaveThePictureOutMeanwhile) {
  writePicture("a.png", 9, 4, 7);
  writePicture("b.png", 3, 3, 9);
  auto& cache = eng::TextureCache::instance();
  cache.setDecodeOnDemand(true);
  auto a = cache.addImage("a.png");
  ASSERT_NE(a, nullptr);
  const std::vector<std::uint8_t>* now = a->pixelsForDrawing();  // no background decoder: decoded at once
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(*now, pattern(9, 4, 7));
  EXPECT_FALSE(cache.waitForDeferredPictures());

  cache.setDecodeOffMainThread(true);
  a->releasePixels();
  auto b = cache.addImage("b.png");
  EXPECT_EQ(a->pixelsForDrawing(), nullptr);  // handed to the worker, left out of this frame
  EXPECT_EQ(b->pixelsForDrawing(), nullptr);
  // Asked again in the same frame: handed over once, so the worker may have finished it by now, but the
  // answer is the picture or nothing, never a second decode's half-written pixels.
  if (const std::vector<std::uint8_t>* again = a->pixelsForDrawing()) {
    EXPECT_EQ(*again, pattern(9, 4, 7));
  }
  cache.removeAll();  // pending loads go; the handed-over decodes still run
  EXPECT_TRUE(cache.waitForDeferredPictures());
  EXPECT_FALSE(cache.waitForDeferredPictures());  // nothing left out since
  ASSERT_NE(a->pixelsForDrawing(), nullptr);
  EXPECT_EQ(*a->pixelsForDrawing(), pattern(9, 4, 7));
  EXPECT_EQ(*b->pixelsForDrawing(), pattern(3, 3, 9));
  a->releasePixels();  // the renderer's copy was lost: the next draw hands it over again
  EXPECT_EQ(a->pixelsForDrawing(), nullptr);
  EXPECT_TRUE(cache.waitForDeferredPictures());
  EXPECT_EQ(*a->pixelsForDrawing(), pattern(9, 4, 7));

  eng::Texture standalone("loose", 1, 1, {1, 2, 3, 4});  // decoded already: drawn at once
  ASSERT_NE(standalone.pixelsForDrawing(), nullptr);
  cache.setDecodeOffMainThread(false);
}

// A host starts the first screen's decodes before anything is drawn: with decodes off the main thread the
// worker decodes the picture with no draw asking, and its first draw then leaves nothing out. Without
// that (the runner), it is only loaded, and decoded by its first draw as before.
TEST_F(TextureCacheTest, DecodeAheadDecodesOnTheWorkerBeforeTheFirstDraw) {
  writePicture("logo.png", 12, 6, 5);
  auto& cache = eng::TextureCache::instance();
  cache.setDecodeOnDemand(true);

  cache.decodeAhead("logo.png");  // no background decoder: loaded, not decoded
  auto lazy = cache.getTextureForKey("logo.png");
  ASSERT_NE(lazy, nullptr);
  EXPECT_FALSE(lazy->isDecoded());
  ASSERT_NE(lazy->pixelsForDrawing(), nullptr);
  EXPECT_EQ(*lazy->pixelsForDrawing(), pattern(12, 6, 5));
  cache.removeAll();

  cache.setDecodeOffMainThread(true);
  cache.decodeAhead("logo.png");
  auto logo = cache.getTextureForKey("logo.png");
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(stepUntil([&] { return logo->isDecoded(); }));  // nothing drew it
  EXPECT_EQ(cache.addImage("logo.png"), logo);                 // what the screen's sprite will load
  const std::vector<std::uint8_t>* drawn = logo->pixelsForDrawing();
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(*drawn, pattern(12, 6, 5));
  EXPECT_FALSE(cache.waitForDeferredPictures());  // the first draw left nothing out

  cache.setDecodeOffMainThread(false);
}

// A renderer with its own form of pictures (the software canvas) has it made where the picture is decoded:
// at once without a background decoder, else on the worker while the draws leave the picture out. The
// renderer then holds the picture: the texture keeps only its encoded bytes, and is made again if asked.
TEST_F(TextureCacheTest, ARenderersFormIsMadeOnTheWorkerAndTheRendererHoldsThePicture) {
  writePicture("a.png", 9, 4, 7);
  writeCutPicture("cut.png");
  auto& cache = eng::TextureCache::instance();
  cache.setDecodeOnDemand(true);
  auto a = found(cache.addImage("a.png"));
  bool pending = true;
  auto now = a->takePrepared(&copyForm, pending);  // no background decoder: made at once
  ASSERT_NE(now, nullptr);
  EXPECT_FALSE(pending);
  EXPECT_EQ(formOf(now).rgba, pattern(9, 4, 7));
  EXPECT_EQ(formOf(now).madeOn, std::this_thread::get_id());
  EXPECT_FALSE(a->isDecoded());  // the straight pixels are not kept beside the form
  (void)a->pixels();             // decoded for another renderer: made from those, which then go
  ASSERT_NE(a->takePrepared(&copyForm, pending), nullptr);
  EXPECT_FALSE(a->isDecoded());

  cache.setDecodeOffMainThread(true);
  const std::uint64_t jobsBefore = cache.workerTime().jobs;
  EXPECT_EQ(a->takePrepared(&copyForm, pending), nullptr);  // handed to the worker, left out of this frame
  EXPECT_TRUE(pending);
  // Asked again before it is ready: still left out, never handed over twice.
  std::unique_ptr<eng::PreparedPicture> got = a->takePrepared(&copyForm, pending);
  EXPECT_EQ(got == nullptr, pending);
  EXPECT_TRUE(cache.waitForDeferredPictures());
  if (got == nullptr) got = a->takePrepared(&copyForm, pending);
  ASSERT_NE(got, nullptr);
  EXPECT_FALSE(pending);
  EXPECT_EQ(formOf(got).rgba, pattern(9, 4, 7));
  EXPECT_NE(formOf(got).madeOn, std::this_thread::get_id());
  EXPECT_FALSE(a->isDecoded());
  EXPECT_EQ(cache.workerTime().jobs, jobsBefore + 1);

  // A form made for another renderer is not handed out: this one's is made again.
  a->prepareOffMainThread(&otherForm);
  EXPECT_EQ(a->takePrepared(&copyForm, pending), nullptr);
  EXPECT_TRUE(pending);
  EXPECT_TRUE(cache.waitForDeferredPictures());
  got = a->takePrepared(&copyForm, pending);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(formOf(got).rgba, pattern(9, 4, 7));

  // A damaged body is found once, on the worker, and then draws as nothing without being handed over again.
  auto cut = found(cache.addImage("cut.png"));
  EXPECT_EQ(cut->takePrepared(&copyForm, pending), nullptr);
  EXPECT_TRUE(pending);
  EXPECT_TRUE(cache.waitForDeferredPictures());
  const std::uint64_t jobsAfterCut = cache.workerTime().jobs;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cut->takePrepared(&copyForm, pending), nullptr);
    EXPECT_FALSE(pending);
  }
  EXPECT_FALSE(cache.waitForDeferredPictures());
  EXPECT_EQ(cache.workerTime().jobs, jobsAfterCut);
}

// With the host's form installed, a picture the worker decodes without a draw asking (a load in the
// background, a decode ahead) arrives in that form, so its first draw leaves nothing out and its
// straight pixels are never held.
TEST_F(TextureCacheTest, PicturesDecodedAheadOfTheirDrawArriveInTheInstalledForm) {
  writePicture("whole.png", 30, 30, 1);
  writePicture("logo.png", 12, 6, 5);
  auto& cache = eng::TextureCache::instance();
  cache.setDecodeOnDemand(true);
  cache.setDecodeOffMainThread(true);
  eng::installPicturePreparer(&copyForm);
  std::shared_ptr<eng::Texture> async;
  cache.addImageAsync("whole.png", [&](std::shared_ptr<eng::Texture> got) { async = std::move(got); });
  ASSERT_TRUE(stepUntil([&] { return async != nullptr; }));
  EXPECT_FALSE(async->isDecoded());
  bool pending = true;
  auto form = async->takePrepared(&copyForm, pending);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(formOf(form).rgba, pattern(30, 30, 1));
  EXPECT_NE(formOf(form).madeOn, std::this_thread::get_id());

  const std::uint64_t jobsBefore = cache.workerTime().jobs;
  cache.decodeAhead("logo.png");
  ASSERT_TRUE(stepUntil([&] { return cache.workerTime().jobs > jobsBefore; }));
  form = found(cache.getTextureForKey("logo.png"))->takePrepared(&copyForm, pending);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(formOf(form).rgba, pattern(12, 6, 5));
  EXPECT_FALSE(cache.waitForDeferredPictures());  // no draw left anything out
}

// A host's decoder (the web page's browser) is asked first, by resource name; when it declines or answers a
// picture whose size does not match its pixels, the built-in decoder reads the file.
bool hostDecoder(const std::string& name, const std::uint8_t*, std::size_t, int& w, int& h,
                 std::vector<std::uint8_t>& rgba) {
  if (name == "host.png") {
    w = 2;
    h = 1;
    rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    return true;
  }
  if (name == "short.png") {
    w = 4;
    h = 4;
    rgba = {1, 2, 3, 4};  // fewer bytes than 4 x 4 pixels
    return true;
  }
  return false;
}

TEST_F(TextureCacheTest, AnInstalledPictureDecoderIsAskedFirstAndTheFileDecoderBacksItUp) {
  writePicture("host.png", 3, 3, 7);
  writePicture("short.png", 3, 2, 8);
  writePicture("file.png", 5, 4, 9);
  eng::installPictureDecoder(hostDecoder);
  auto& cache = eng::TextureCache::instance();
  auto host = cache.addImage("host.png");
  auto shortOne = cache.addImage("short.png");
  auto file = cache.addImage("file.png");
  eng::installPictureDecoder(nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->getWidth(), 2);
  EXPECT_EQ(host->pixels(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_NE(shortOne, nullptr);
  EXPECT_EQ(shortOne->pixels(), pattern(3, 2, 8));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->pixels(), pattern(5, 4, 9));
  cache.removeAll();
  EXPECT_EQ(found(cache.addImage("host.png"))->pixels(), pattern(3, 3, 7))
      << "removing the decoder restores the file's own";
}

TEST_F(TextureCacheTest, AsyncCompletionsRunOnTheMainThreadInsideTheFrameStep) {
  auto& cache = eng::TextureCache::instance();
  constexpr int kPictures = 60;
  for (int i = 0; i < kPictures; ++i) writePicture("p/" + std::to_string(i) + ".png", 16 + i, 9, i);
  const auto mainThread = std::this_thread::get_id();
  std::map<std::string, std::shared_ptr<eng::Texture>> got;
  int calls = 0;
  auto request = [&](const std::string& name) {
    cache.addImageAsync(name, [&, name](std::shared_ptr<eng::Texture> t) {
      EXPECT_TRUE(inStep) << name;
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      got[name] = t;
      ++calls;
    });
  };
  for (int i = 0; i < kPictures; ++i) request("p/" + std::to_string(i) + ".png");
  request("p/3.png");        // a second request of a picture in flight
  request("p/missing.png");  // delivers null
  EXPECT_EQ(cache.pendingCount(), static_cast<std::size_t>(kPictures + 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls, 0);  // finished or not, nothing is delivered outside a frame step
  ASSERT_TRUE(stepUntil([&] { return calls == kPictures + 2; }));
  EXPECT_EQ(cache.pendingCount(), 0u);
  for (int i = 0; i < kPictures; ++i) {
    std::string name = "p/" + std::to_string(i) + ".png";
    ASSERT_NE(got[name], nullptr) << name;
    EXPECT_EQ(got[name]->getWidth(), 16 + i);
    EXPECT_EQ(got[name]->pixels(), pattern(16 + i, 9, i));
    EXPECT_EQ(cache.getTextureForKey(name), got[name]);  // delivered pictures are cached
  }
  EXPECT_EQ(got["p/missing.png"], nullptr);

  // A cached picture still arrives through the frame step, not from inside the request.
  bool cachedArrived = false;
  cache.addImageAsync("p/5.png", [&](std::shared_ptr<eng::Texture> t) {
    EXPECT_TRUE(inStep);
    EXPECT_EQ(t, got["p/5.png"]);
    cachedArrived = true;
  });
  EXPECT_FALSE(cachedArrived);
  EXPECT_TRUE(stepUntil([&] { return cachedArrived; }, 1));
}

TEST_F(TextureCacheTest, SynchronousLoadOfAPictureInFlightIsSharedWithTheAsyncOne) {
  writePicture("a.png", 64, 64, 2);
  auto& cache = eng::TextureCache::instance();
  std::shared_ptr<eng::Texture> async;
  bool arrived = false;
  cache.addImageAsync("a.png", [&](std::shared_ptr<eng::Texture> t) {
    async = t;
    arrived = true;
  });
  auto sync = cache.addImage("a.png");
  ASSERT_TRUE(stepUntil([&] { return arrived; }));
  EXPECT_EQ(async, sync);
}

TEST_F(TextureCacheTest, RemoveAllWhilePendingDropsEveryCompletion) {
  auto& cache = eng::TextureCache::instance();
  for (int i = 0; i < 40; ++i) writePicture("big/" + std::to_string(i) + ".png", 256, 256, i);
  for (int round = 0; round < 5; ++round) {
    int delivered = 0;
    for (int i = 0; i < 40; ++i) {
      auto token = std::make_shared<int>(i);  // freed with the dropped callback; ASan would see misuse
      cache.addImageAsync("big/" + std::to_string(i) + ".png",
                          [&delivered, token](std::shared_ptr<eng::Texture>) { ++delivered; });
    }
    cache.addImageAsync("nothing.png", [&delivered](std::shared_ptr<eng::Texture>) { ++delivered; });
    if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(3));  // some mid-decode
    cache.removeAll();
    EXPECT_EQ(cache.pendingCount(), 0u);
    for (int f = 0; f < 30; ++f) {
      eng::Director::instance().step(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(delivered, 0) << "round " << round;
    EXPECT_EQ(cache.cachedCount(), 0u);
  }
  // The cache works normally afterwards.
  std::shared_ptr<eng::Texture> t;
  cache.addImageAsync("big/1.png", [&](std::shared_ptr<eng::Texture> x) { t = x; });
  ASSERT_TRUE(stepUntil([&] { return t != nullptr; }));
  EXPECT_EQ(t->getWidth(), 256);
}

TEST_F(TextureCacheTest, RemoveAllFromInsideACompletionAbandonsTheRest) {
  auto& cache = eng::TextureCache::instance();
  cache.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  for (int i = 0; i < 4; ++i) writePicture(std::to_string(i) + ".png", 4, 4, i);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i)
    cache.addImageAsync(std::to_string(i) + ".png", [&, i](std::shared_ptr<eng::Texture>) {
      seen.push_back(i);
      if (i == 1) cache.removeAll();
    });
  for (int f = 0; f < 3; ++f) eng::Director::instance().step(1.0 / 60.0);
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST_F(TextureCacheTest, DeterministicModeDeliversInTheNextFrameStep) {
  auto& cache = eng::TextureCache::instance();
  cache.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  for (int i = 0; i < 5; ++i) writePicture(std::to_string(i) + ".png", 8, 8, i);
  std::vector<std::string> order;
  for (int i = 4; i >= 0; --i)
    cache.addImageAsync(std::to_string(i) + ".png", [&](std::shared_ptr<eng::Texture> t) {
      EXPECT_TRUE(inStep);
      order.push_back(t ? t->getPath() : "null");
    });
  EXPECT_TRUE(order.empty());
  inStep = true;
  eng::Director::instance().step(1.0 / 60.0);
  inStep = false;
  EXPECT_EQ(order, (std::vector<std::string>{"4.png", "3.png", "2.png", "1.png", "0.png"}));
}

TEST_F(TextureCacheTest, AsyncLoadingSurvivesADirectorReset) {
  writePicture("r.png", 3, 3, 9);
  auto& cache = eng::TextureCache::instance();
  bool first = false;
  cache.addImageAsync("r.png", [&](std::shared_ptr<eng::Texture>) { first = true; });
  ASSERT_TRUE(stepUntil([&] { return first; }));
  eng::Director::instance().reset();  // drops every frame hook
  cache.removeAll();
  bool second = false;
  cache.addImageAsync("r.png", [&](std::shared_ptr<eng::Texture> t) { second = t != nullptr; });
  EXPECT_TRUE(stepUntil([&] { return second; }));
}

}  // namespace

namespace {

// The phone app's asset reader stand-in: resources by name, and every name it was asked for with the
// thread that asked.
class MapReader : public eng::ResourceReader {
 public:
  bool read(std::string_view name, std::string& out) override {
    asked.emplace_back(name);
    threads.insert(std::this_thread::get_id());
    auto it = files.find(std::string(name));
    if (it == files.end()) return false;
    out = it->second;
    return true;
  }
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  std::set<std::thread::id> threads;
};

}  // namespace

// With a host reader, pictures come from it (read on the main thread, decoded anywhere), the folder still
// serves what the reader lacks, and names that climb out of the root never reach either.
TEST_F(TextureCacheTest, AHostReaderServesPicturesOnTheMainThreadWithTheFolderAsFallback) {
  MapReader reader;
  std::vector<std::uint8_t> png;
  auto px = pattern(6, 4, 9);
  ASSERT_TRUE(eng::encodePng(6, 4, px.data(), png));
  reader.files["from/reader.png"] = std::string(png.begin(), png.end());
  writePicture("from/folder.png", 3, 3, 2);
  writePicture("from/both.png", 5, 5, 3);
  reader.files["from/both.png"] = reader.files["from/reader.png"];
  eng::FileUtils::instance().setReader(&reader);
  struct Reset {
    ~Reset() { eng::FileUtils::instance().setReader(nullptr); }
  } reset;
  auto& cache = eng::TextureCache::instance();

  auto a = cache.addImage("from/reader.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->pixels(), px);
  auto b = cache.addImage("from/folder.png");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->getWidth(), 3);
  std::shared_ptr<eng::Texture> async;
  cache.addImageAsync("from/both.png", [&](std::shared_ptr<eng::Texture> t) { async = t; });
  ASSERT_TRUE(stepUntil([&] { return async != nullptr; }));
  EXPECT_EQ(async->getWidth(), 6) << "the reader comes before the folder";
  EXPECT_EQ(cache.addImage("../from/reader.png"), nullptr);
  EXPECT_EQ(std::count(reader.asked.begin(), reader.asked.end(), "../from/reader.png"), 0);
  EXPECT_EQ(reader.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(eng::FileUtils::instance().getContents("from/folder.png").empty(), false);
}

namespace {

// What an addImage answers: the texture's name, size, whether it is decoded and its pixels, or "null",
// with the lines.
struct Answer {
  std::string texture;
  std::vector<std::string> lines;
  bool operator==(const Answer&) const = default;
};

class LookUpTest : public TextureCacheTest {
 protected:
  void SetUp() override {
    TextureCacheTest::SetUp();
    eng::TextureCache::instance().setDecodeOnDemand(true);
  }
  void TearDown() override {
    eng::TextureCache::instance().setDecodeOnDemand(false);
    TextureCacheTest::TearDown();
  }

  enum class Path { Inline, Ahead, AheadNotWaitedFor };

  // addImage after a lookup on the worker, or none. A picture the worker found is then moved away, so
  // only the lookup can serve it.
  Answer load(const std::string& name, Path path) {
    auto& cache = eng::TextureCache::instance();
    cache.clear();
    log.take();
    const std::string file = dir.file(name);
    const std::string away = file + ".away";
    bool moved = false;
    if (path != Path::Inline) {
      cache.lookUpInBackground({name, "other.png"});
      if (path == Path::Ahead) {
        cache.waitForWorker();
        moved = std::filesystem::is_regular_file(file) && picture_(file);
        if (moved) std::filesystem::rename(file, away);
      }
    }
    Answer out;
    std::shared_ptr<eng::Texture> t = cache.addImage(name);
    out.texture = t ? t->getPath() + " " + std::to_string(t->getWidth()) + "x" + std::to_string(t->getHeight()) +
                          (t->isDecoded() ? " decoded" : " on demand")
                    : "null";
    if (moved) std::filesystem::rename(away, file);
    // Decoded from the file as it is now: the whole picture, or nothing from a damaged body.
    if (t) out.texture += " pixels " + std::to_string(t->pixels().size());
    out.lines = log.take();
    cache.waitForWorker();
    return out;
  }
  // Whether the file starts as a PNG whose size reads (what the worker finds).
  static bool picture_(const std::string& file) {
    const std::vector<std::uint8_t> header = eng::readFileBytes(file, eng::kPngHeaderBytes);
    int w = 0, h = 0;
    return eng::readPngSize(header.data(), header.size(), w, h);
  }
};

TEST_F(LookUpTest, PicturesLookedUpOnTheWorkerLoadAsTheyDoWithout) {
  writePicture("ui/a.png", 12, 7, 3);
  writeCutPicture("ui/cut.png");  // its size reads; its body fails at the draw, on either path alike
  lumo_test::writeFile(dir.file("ui/text.png"), "not a picture at all, but long enough for a header");
  lumo_test::writeFile(dir.file("ui/empty.png"), "");
  std::filesystem::create_directories(dir.file("ui/folder.png"));
  for (const char* name : {"ui/a.png", "ui/cut.png", "ui/text.png", "ui/empty.png", "ui/folder.png", "ui/none.png",
                           "../ui/a.png", "/ui/a.png"}) {
    const Answer inlined = load(name, Path::Inline);
    EXPECT_EQ(load(name, Path::Ahead), inlined) << name;
    EXPECT_EQ(load(name, Path::AheadNotWaitedFor), inlined) << name;
  }
  EXPECT_EQ(load("ui/a.png", Path::Ahead).texture, "ui/a.png 12x7 on demand pixels 336");
  EXPECT_EQ(load("ui/cut.png", Path::Ahead).texture, "ui/cut.png 30x30 on demand pixels 0");
  const Answer missing = load("ui/none.png", Path::Ahead);
  EXPECT_EQ(missing.texture, "null");
  EXPECT_EQ(missing.lines.size(), 1u);
}

TEST_F(LookUpTest, ALookUpIsForgottenByRemoveAllAndMadeOnlyWhereItApplies) {
  auto& cache = eng::TextureCache::instance();
  writePicture("a.png", 5, 5, 1);
  const std::string file = dir.file("a.png");
  auto moveAwayAndLoad = [&] {
    cache.waitForWorker();
    std::filesystem::rename(file, file + ".away");
    std::shared_ptr<eng::Texture> t = cache.addImage("a.png");
    std::filesystem::rename(file + ".away", file);
    cache.removeAll();
    return t != nullptr;
  };
  cache.lookUpInBackground({"a.png"});
  EXPECT_TRUE(moveAwayAndLoad());  // served by the lookup

  // A texture removed is looked for again at its next load.
  cache.lookUpInBackground({"a.png"});
  cache.waitForWorker();
  EXPECT_NE(cache.addImage("a.png"), nullptr);
  cache.removeTexture("a.png");
  std::filesystem::rename(file, file + ".away");
  EXPECT_EQ(cache.addImage("a.png"), nullptr);
  std::filesystem::rename(file + ".away", file);
  cache.removeAll();

  cache.lookUpInBackground({"a.png"});
  cache.waitForWorker();
  cache.removeAll();
  EXPECT_FALSE(moveAwayAndLoad());

  cache.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
  cache.lookUpInBackground({"a.png"});
  EXPECT_FALSE(moveAwayAndLoad());
  cache.setAsyncMode(eng::TextureCache::AsyncMode::Worker);

  cache.setDecodeOnDemand(false);  // a load decodes the whole file then: nothing to look up ahead
  cache.lookUpInBackground({"a.png"});
  EXPECT_FALSE(moveAwayAndLoad());
  log.take();
}

}  // namespace
