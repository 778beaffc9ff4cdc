/*
 * Reads particle descriptions, runs the emitters and keeps finished bursts for reuse.
 * readParticleConfig turns a property list into a ParticleConfig, and systemWith builds a system
 * around it and a shared texture. Each update emits what is due, moves the living particles
 * through moveOn, fills the gaps of the dead from the end and lets an exhausted burst leave its
 * parent; draw reads the same arrays. ParticleCache holds one entry per name and resource root,
 * and a burst carries a pointer to its entry that may be followed only while the cache's
 * generation is unchanged.
 */
#include "engine/ui/particle_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/assets/file_utils.h"
#include "engine/assets/plist.h"
#include "engine/assets/texture.h"
#include "engine/assets/texture_cache.h"
#include "engine/core/director.h"
#include "engine/platform/log.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {

constexpr int kMaxParticlesLimit = 10000;  // preallocated per system; more is taken as a damaged file
constexpr float kPi = 3.14159265358979323846f;

// The particles, one array per quantity: moving them all on is then a few straight passes that the
// compiler runs several particles wide.
class Particles {
 public:
  // The order matters: emitOne reaches the colours as R + k and DR + k, so each group of four must
  // stay together in the order red, green, blue, alpha. kFields must stay last, since it counts
  // the arrays.
  enum Field { X, Y, VX, VY, R, G, B, A, DR, DG, DB, DA, Size, DSize, Life, kFields };
  // Zeroes every slot and changes the stride between the arrays, so no particle survives it and
  // pointers taken earlier are void. At the limit of 10000 particles the store is 150000 floats.
  void resize(std::size_t n) {
    capacity_ = n;
    store_.assign(n * kFields, 0.f);
  }
  std::size_t capacity() const { return capacity_; }
  // The arrays lie end to end, one `capacity_` apart: with room for 100, VX (field 2) of particle
  // 3 is at 2 * 100 + 3 = 203.
  float* operator[](Field f) { return store_.data() + static_cast<std::size_t>(f) * capacity_; }
  const float* operator[](Field f) const { return store_.data() + static_cast<std::size_t>(f) * capacity_; }
  // Each quantity's array, for a pass over all of them.
  struct Lanes {
    float *x, *y, *vx, *vy, *c[4], *dc[4], *size, *dSize, *life;
  };
  Lanes lanes() {
    Particles& p = *this;
    return {p[X], p[Y], p[VX], p[VY], {p[R], p[G], p[B], p[A]}, {p[DR], p[DG], p[DB], p[DA]}, p[Size], p[DSize],
            p[Life]};
  }
  // Particle `from` takes the place of particle `to`.
  void move(std::size_t from, std::size_t to) {
    for (std::size_t f = 0; f < kFields; ++f) store_[f * capacity_ + to] = store_[f * capacity_ + from];
  }

 private:
  std::vector<float> store_;
  std::size_t capacity_ = 0;
};

// The minimal standard generator (x <- 48271 x mod 2^31 - 1), draw for draw the sequence of
// std::minstd_rand, with the remainder taken without a division: 2^31 is 1 modulo 2^31 - 1.
class MinStdRand {
 public:
  static constexpr std::uint32_t kModulus = 2147483647u;
  static constexpr std::uint32_t min() { return 1; }
  static constexpr std::uint32_t max() { return kModulus - 1; }
  // Zero would stay zero for ever under multiplication, so a seed that is a multiple of the
  // modulus becomes 1.
  void seed(std::uint32_t s) {
    const std::uint32_t r = s % kModulus;
    x_ = r == 0 ? 1 : r;
  }
  std::uint32_t operator()() {
    const std::uint64_t p = std::uint64_t{48271} * x_;  // below 2^47
    // With p = hi * 2^31 + lo the remainder is that of hi + lo. hi is below 2^16, so the sum fits
    // 32 bits and one subtraction is enough. From x_ = 48271, p is 2330089441, lo is 182605793 and
    // hi is 1, which gives 182605794.
    std::uint32_t r = static_cast<std::uint32_t>((p & kModulus) + (p >> 31));
    if (r >= kModulus) r -= kModulus;
    x_ = r;
    return r;
  }

 private:
  std::uint32_t x_ = 1;
};

std::atomic<std::uint32_t> gCreated{0};

// The multiplier is odd, so different ordinals give different 32-bit values, and systems created
// one after the other do not start from neighbouring seeds.
std::uint32_t seedFor(std::uint32_t ordinal) { return 0x2545F491u ^ (ordinal * 2654435761u); }

}  // namespace

bool readParticleConfig(const plist::Value& root, std::string_view sourceName, ParticleConfig& out) {
  std::string failure;
  const bool ok = readParticleConfig(root, sourceName, out, failure);
  if (!failure.empty()) logf(LogLevel::Error, "%s", failure.c_str());
  return ok;
}

// Fills a local description and moves it to `out` only at the end, so a failed read leaves `out`
// as it was. A root that is none fails with `failure` empty, which is why the logging overload
// tests the text and not the result.
bool readParticleConfig(const plist::Value& root, std::string_view sourceName, ParticleConfig& out,
                        std::string& failure) {
  failure.clear();
  if (root.isNone()) return false;  // the property-list reader has said why
  auto fail = [&](const char* why, std::string_view key = "") {
    failure = "particles " + std::string(sourceName) + ": " + why + std::string(key);
    return false;
  };
  if (!root.isDict()) return fail("top level is not a dict");
  bool ok = true;
  std::string badKey;  // a copy: the colours' keys are made for their look-up and gone after it
  // Looks a number up and remembers only the first key that is wrong; reading goes on with the
  // fallback and the failure is reported once after all the look-ups. An absent key is wrong only
  // when `required`.
  auto num = [&](std::string_view key, float fallback, bool required = false) -> float {
    const plist::Value* v = root.find(key);
    if (!v) {
      if (required && ok) {
        ok = false;
        badKey = key;
      }
      return fallback;
    }
    // The not-a-number default makes a value that asReal cannot convert fail the same test as an
    // infinite one. The bound of 1e9 also keeps the narrowing to float in range.
    double d = v->asReal(std::nan(""));
    if (!std::isfinite(d) || std::fabs(d) > 1e9) {
      if (ok) {
        ok = false;
        badKey = key;
      }
      return fallback;
    }
    return static_cast<float>(d);
  };
  ParticleConfig c;
  float type = num("emitterType", 0.f);
  float maxP = num("maxParticles", 0.f, true);
  c.life = num("particleLifespan", 0.f, true);
  c.lifeVar = num("particleLifespanVariance", 0.f);
  c.duration = num("duration", -1.f);
  c.speed = num("speed", 0.f);
  c.speedVar = num("speedVariance", 0.f);
  c.angle = num("angle", 0.f);
  c.angleVar = num("angleVariance", 0.f);
  c.gravityX = num("gravityx", 0.f);
  c.gravityY = num("gravityy", 0.f);
  c.sourceVarX = num("sourcePositionVariancex", 0.f);
  c.sourceVarY = num("sourcePositionVariancey", 0.f);
  c.startSize = num("startParticleSize", 0.f);
  c.startSizeVar = num("startParticleSizeVariance", 0.f);
  c.endSize = num("finishParticleSize", -1.f);
  c.endSizeVar = num("finishParticleSizeVariance", 0.f);
  static const char* const kParts[4] = {"Red", "Green", "Blue", "Alpha"};
  for (int i = 0; i < 4; ++i) {
    std::string p = kParts[i];
    c.startColor[i] = num("startColor" + p, 1.f);
    c.startColorVar[i] = num("startColorVariance" + p, 0.f);
    c.endColor[i] = num("finishColor" + p, 1.f);
    c.endColorVar[i] = num("finishColorVariance" + p, 0.f);
  }
  // Asked separately because num answers 0 both for an absent rate and for a written 0: the first
  // is derived below, the second means no emission.
  const bool hasRate = root.find("emissionRate") != nullptr;
  float rate = num("emissionRate", 0.f);
  if (!ok) return fail("missing or bad number: ", badKey);
  if (type != 0.f) return fail("only gravity emitters (emitterType 0) are supported");
  // Checked before the conversion to int, which then cannot overflow. The fraction is cut off:
  // 50.7 gives 50, while 0.5 is refused here.
  if (maxP < 1.f || maxP > static_cast<float>(kMaxParticlesLimit)) return fail("maxParticles out of range");
  if (c.life < 0.f) return fail("negative particleLifespan");
  if (rate < 0.f) return fail("negative emissionRate");
  c.maxParticles = static_cast<int>(maxP);
  // The derived rate keeps a full system full: 50 particles living 2 seconds need 25 a second. A
  // lifespan of 0 would divide by zero and gives a rate of 0 instead.
  c.emissionRate = hasRate ? rate : (c.life > 0.f ? static_cast<float>(c.maxParticles) / c.life : 0.f);
  if (const plist::Value* t = root.find("textureFileName")) c.textureFile = t->asString();
  out = std::move(c);
  return true;
}

namespace {

// One particle's step: exactly the operations, in the order, of the four-wide step below.
inline void moveOne(const Particles::Lanes& p, std::size_t i, float dt, float gx, float gy) {
  p.life[i] -= dt;
  p.vx[i] += gx;
  p.vy[i] += gy;
  p.x[i] += p.vx[i] * dt;
  p.y[i] += p.vy[i] * dt;
  for (int k = 0; k < 4; ++k) p.c[k][i] = std::clamp(p.c[k][i] + p.dc[k][i] * dt, 0.f, 1.f);
  p.size[i] = std::max(0.f, p.size[i] + p.dSize[i] * dt);
}

// Moves the first `n` particles on by `dt`, all quantities of a particle in one pass (each is read and
// written once). Answers whether any of them has died.
bool moveOn(Particles& ps, std::size_t n, float dt, float gx, float gy) {
  const Particles::Lanes p = ps.lanes();
  std::size_t i = 0;
  bool died = false;
#if defined(__SSE__)
  // min and max of SSE answer their second operand when either is not a number, which makes
  // max(lo, v) the std::max(v, lo) of a clamp, min(hi, v) its std::min(v, hi), and max(v, 0) std::max(0, v).
  const __m128 vdt = _mm_set1_ps(dt), vgx = _mm_set1_ps(gx), vgy = _mm_set1_ps(gy);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f);
  __m128 dead = zero;
  // Whole groups of four only; the scalar loop below takes the rest. With 10 particles this covers
  // 0 to 7 and moveOne does 8 and 9. The loads and stores are the unaligned kind because an array
  // may start at any multiple of `capacity_` floats.
  for (; i + 4 <= n; i += 4) {
    const __m128 life = _mm_sub_ps(_mm_loadu_ps(p.life + i), vdt);
    _mm_storeu_ps(p.life + i, life);
    // Gathers the deaths of all groups without a branch; the mask is looked at once after the
    // loop. Dead particles are moved like the others and taken out later by update.
    dead = _mm_or_ps(dead, _mm_cmple_ps(life, zero));
    const __m128 vx = _mm_add_ps(_mm_loadu_ps(p.vx + i), vgx);
    const __m128 vy = _mm_add_ps(_mm_loadu_ps(p.vy + i), vgy);
    _mm_storeu_ps(p.vx + i, vx);
    _mm_storeu_ps(p.vy + i, vy);
    _mm_storeu_ps(p.x + i, _mm_add_ps(_mm_loadu_ps(p.x + i), _mm_mul_ps(vx, vdt)));
    _mm_storeu_ps(p.y + i, _mm_add_ps(_mm_loadu_ps(p.y + i), _mm_mul_ps(vy, vdt)));
    for (int k = 0; k < 4; ++k) {
      const __m128 c = _mm_add_ps(_mm_loadu_ps(p.c[k] + i), _mm_mul_ps(_mm_loadu_ps(p.dc[k] + i), vdt));
      _mm_storeu_ps(p.c[k] + i, _mm_min_ps(one, _mm_max_ps(zero, c)));
    }
    const __m128 size = _mm_add_ps(_mm_loadu_ps(p.size + i), _mm_mul_ps(_mm_loadu_ps(p.dSize + i), vdt));
    _mm_storeu_ps(p.size + i, _mm_max_ps(size, zero));
  }
  died = _mm_movemask_ps(dead) != 0;
#endif
  for (; i < n; ++i) {
    moveOne(p, i, dt, gx, gy);
    died = died || p.life[i] <= 0.f;
  }
  return died;
}

}  // namespace

// The state behind a system. `active` speaks of emission only: an inactive system still moves and
// draws the particles it has. `removed` is set when the system leaves its parent by itself and
// makes further updates do nothing until resetSystem clears it.
struct ParticleSystem::Impl {
  ParticleConfig cfg;
  Particles particles;  // maxParticles slots, the first `count` alive
  std::size_t count = 0;
  std::shared_ptr<Texture> texture;
  MinStdRand rng;
  // Particles owed but not yet emitted, fraction included. At 25 a second and 60 updates a second
  // each update adds about 0.417, so the third reaches 1.25, emits one and keeps 0.25.
  double emitCounter = 0.0;
  double elapsed = 0.0;
  bool active = true;
  bool autoRemove = false;
  bool removed = false;
  // A burst of the particle cache: it goes back to the cache's idle list when done (the cache's
  // generation tells whether that list still exists).
  ParticleCache::Entry* home = nullptr;
  std::uint64_t homeGeneration = 0;

  // Spreads the generator's whole range evenly over -1 to 1, both ends included; one call is one
  // draw.
  float rand11() {
    double u = static_cast<double>(rng() - MinStdRand::min()) /
               static_cast<double>(MinStdRand::max() - MinStdRand::min());
    return static_cast<float>(u * 2.0 - 1.0);
  }

  // Needs count below capacity, which update checks. It writes all the fields of the slot, so
  // whatever an earlier particle left there does not matter. The order and number of draws fix
  // what a seed produces: 15 for a particle, or 14 when a negative endSize skips the last one.
  // Adding or reordering a draw changes every later particle.
  void emitOne() {
    using P = Particles;
    Particles& ps = particles;
    const std::size_t i = count++;
    ps[P::X][i] = cfg.sourceVarX * rand11();
    ps[P::Y][i] = cfg.sourceVarY * rand11();
    // Kept above zero because the colour and size slopes below divide by it.
    const float life = std::max(0.0001f, cfg.life + cfg.lifeVar * rand11());
    ps[P::Life][i] = life;
    const float a = (cfg.angle + cfg.angleVar * rand11()) * kPi / 180.f;
    const float v = cfg.speed + cfg.speedVar * rand11();
    ps[P::VX][i] = std::cos(a) * v;
    ps[P::VY][i] = std::sin(a) * v;
    for (int k = 0; k < 4; ++k) {
      float s = std::clamp(cfg.startColor[k] + cfg.startColorVar[k] * rand11(), 0.f, 1.f);
      float e = std::clamp(cfg.endColor[k] + cfg.endColorVar[k] * rand11(), 0.f, 1.f);
      ps[static_cast<P::Field>(P::R + k)][i] = s;
      // Change per second, so that the end value is reached as the life runs out: from 1 to 0 over
      // 2 seconds is -0.5.
      ps[static_cast<P::Field>(P::DR + k)][i] = (e - s) / life;
    }
    const float size = std::max(0.f, cfg.startSize + cfg.startSizeVar * rand11());
    ps[P::Size][i] = size;
    float end = cfg.endSize < 0.f ? size : std::max(0.f, cfg.endSize + cfg.endSizeVar * rand11());
    ps[P::DSize][i] = (end - size) / life;
  }
};

// Each construction takes the next ordinal, idle systems made by reserve included, so creating
// more of them earlier shifts the seeds of all systems created after.
ParticleSystem::ParticleSystem() : impl_(std::make_unique<Impl>()) {
  impl_->rng.seed(seedFor(gCreated.fetch_add(1)));
}

ParticleSystem::~ParticleSystem() = default;

namespace {

// Pictures sit beside their description by convention; a name rooted at the resources works as well.
std::shared_ptr<Texture> textureFor(const ParticleConfig& cfg, std::string_view sourceName) {
  if (cfg.textureFile.empty()) return nullptr;
  std::string folder;
  if (auto slash = sourceName.rfind('/'); slash != std::string_view::npos) folder = sourceName.substr(0, slash + 1);
  std::string beside = folder + cfg.textureFile;
  auto& files = FileUtils::instance();
  if (!folder.empty() && files.exists(beside)) return TextureCache::instance().addImage(beside);
  if (files.exists(cfg.textureFile)) return TextureCache::instance().addImage(cfg.textureFile);
  return nullptr;
}

std::unique_ptr<ParticleSystem> systemWith(const ParticleConfig& config, std::shared_ptr<Texture> texture);

}  // namespace

// The limit is put into the copied description itself, so getConfig agrees with the room made. A
// default description, with maxParticles 0, gets one slot.
std::unique_ptr<ParticleSystem> ParticleSystem::createWithConfig(const ParticleConfig& config,
                                                                 std::string_view sourceName) {
  ParticleConfig clamped = config;
  clamped.maxParticles = std::clamp(clamped.maxParticles, 1, kMaxParticlesLimit);
  return systemWith(clamped, textureFor(clamped, sourceName));
}

std::unique_ptr<ParticleSystem> ParticleSystem::createFromMemory(std::string_view text,
                                                                 std::string_view sourceName) {
  plist::Value root = plist::parse(text, sourceName);
  ParticleConfig cfg;
  if (!readParticleConfig(root, sourceName, cfg)) return nullptr;
  return createWithConfig(cfg, sourceName);
}

// --- the cache ----------------------------------------------------------------------------------------

struct ParticleCache::Entry {
  std::string root, name;  // the resource root and the description's name
  bool ok = false;
  ParticleConfig config;
  std::shared_ptr<Texture> texture;
  std::vector<std::unique_ptr<ParticleSystem>> idle;
};

struct ParticleCache::Impl {
  // Held by pointer so that an Entry stays where it is when the vector grows: bursts keep its
  // address in `home`, and description hands out the address of its config.
  std::vector<std::unique_ptr<Entry>> entries;
  std::uint64_t generation = 1;
};

namespace {
std::unique_ptr<ParticleSystem> systemWith(const ParticleConfig& config, std::shared_ptr<Texture> texture) {
  auto ps = std::make_unique<ParticleSystem>();
  ps->setTexture(config, std::move(texture));
  return ps;
}
}  // namespace

ParticleCache& ParticleCache::instance() {
  static ParticleCache cache;
  return cache;
}

// The director is built first, so that it outlives the idle systems (whose destructors unregister them).
ParticleCache::ParticleCache() : impl_(std::make_unique<Impl>()) { (void)Director::instance(); }
ParticleCache::~ParticleCache() = default;

// Only looks, never reads a file. The current resource root is part of the key, so the same name
// under another root is another entry.
const ParticleCache::Entry* ParticleCache::find(std::string_view plist) const {
  const std::string& root = FileUtils::instance().getResourceRoot();
  for (const auto& e : impl_->entries)
    if (e->name == plist && e->root == root) return e.get();
  return nullptr;
}

// Finds the entry or reads the file and adds one, failures included, so a bad file is not tried
// again until clear. The result is never null; callers must test `ok`.
ParticleCache::Entry* ParticleCache::entry(std::string_view plist) {
  if (const Entry* found = find(plist)) return const_cast<Entry*>(found);
  auto e = std::make_unique<Entry>();
  e->root = FileUtils::instance().getResourceRoot();
  e->name = std::string(plist);
  plist::Value root = plist::parseFile(plist);
  e->ok = readParticleConfig(root, plist, e->config);
  if (e->ok) e->texture = textureFor(e->config, plist);
  impl_->entries.push_back(std::move(e));
  return impl_->entries.back().get();
}

// The pointer holds until clear, which destroys the entries.
const ParticleConfig* ParticleCache::description(std::string_view plist) {
  Entry* e = entry(plist);
  return e->ok ? &e->config : nullptr;
}

ParticleSystem* ParticleCache::burst(Node& parent, std::string_view plist, Vec2 at, float duration, int z) {
  Entry* e = entry(plist);
  if (!e->ok) return nullptr;
  std::unique_ptr<ParticleSystem> ps;
  if (!e->idle.empty()) {
    ps = std::move(e->idle.back());
    e->idle.pop_back();
  } else {
    ps = systemWith(e->config, e->texture);
  }
  // A system from the idle list still has `removed` set and its old clock, and without this it
  // would never update again. The random generator is left alone, so a reused system goes on with
  // its sequence instead of repeating the last burst.
  ps->resetSystem();
  // Changes this system's own copy of the description; the cached one keeps its duration.
  ps->setDuration(duration);
  ps->setPosition(at);
  ps->impl_->home = e;
  ps->impl_->homeGeneration = impl_->generation;
  return parent.add(std::move(ps), z);
}

// `count` is the total wanted, not an addition: with 3 idle and a count of 5, two are built.
void ParticleCache::reserve(std::string_view plist, std::size_t count) {
  Entry* e = entry(plist);
  if (!e->ok) return;
  e->idle.reserve(count);
  while (e->idle.size() < count) e->idle.push_back(systemWith(e->config, e->texture));
}

void ParticleCache::parseInBackground(std::string_view plist) {
  if (find(plist) == nullptr) plist::parseFileInBackground(plist);
}

void ParticleCache::reserveIfRead(std::string_view plist, std::size_t count) {
  if (find(plist) == nullptr) {
    const plist::Value* doc = plist::parsedInBackground(plist);
    ParticleConfig config;
    // The overload that hands back its message is used so that a bad description is not logged
    // here. The config read is only a test and is dropped; reserve fills the entry.
    std::string failure;
    if (doc == nullptr || !readParticleConfig(*doc, plist, config, failure)) return;
  }
  reserve(plist, count);
}

std::size_t ParticleCache::idleCount(std::string_view plist) const {
  const Entry* e = find(plist);
  return e ? e->idle.size() : 0;
}

// Idle systems go with their entries. Bursts still running keep a `home` that now points nowhere,
// and the new generation is what tells recycle not to follow it.
void ParticleCache::clear() {
  impl_->entries.clear();
  ++impl_->generation;
}

void ParticleCache::recycle(std::unique_ptr<ParticleSystem> system) {
  Entry* home = system->impl_->home;
  // The generations must be compared before `home` is followed. The system goes to the director's
  // queue and is not deleted here, because update calls this from within that same system.
  if (!home || system->impl_->homeGeneration != impl_->generation) {
    Director::instance().queueDestroy(std::move(system));  // its list is gone
    return;
  }
  system->impl_->home = nullptr;
  home->idle.push_back(std::move(system));
}

// Shares the cached description and texture but gets no `home`, so a system made here does not go
// to the idle list when it ends.
std::unique_ptr<ParticleSystem> ParticleSystem::create(std::string_view plistName) {
  ParticleCache& cache = ParticleCache::instance();
  ParticleCache::Entry* e = cache.entry(plistName);
  if (!e->ok) return nullptr;
  return systemWith(e->config, e->texture);
}

void ParticleSystem::setSeed(std::uint32_t seed) { impl_->rng.seed(seed); }
const ParticleConfig& ParticleSystem::getConfig() const { return impl_->cfg; }
void ParticleSystem::setDuration(float seconds) { impl_->cfg.duration = seconds; }
float ParticleSystem::getDuration() const { return impl_->cfg.duration; }
void ParticleSystem::setAutoRemoveOnFinish(bool on) { impl_->autoRemove = on; }
bool ParticleSystem::isActive() const { return impl_->active; }
std::size_t ParticleSystem::getParticleCount() const { return impl_->count; }

// Making room zeroes all slots, so particles still counted have no size and no life: draw skips
// them and the next update that advances time drops them.
void ParticleSystem::setTexture(const ParticleConfig& config, std::shared_ptr<Texture> texture) {
  Impl& im = *impl_;
  im.cfg = config;
  im.particles.resize(static_cast<std::size_t>(std::clamp(im.cfg.maxParticles, 1, kMaxParticlesLimit)));
  im.count = std::min(im.count, im.particles.capacity());
  im.texture = std::move(texture);
}

void ParticleSystem::resetSystem() {
  impl_->removed = false;
  impl_->active = true;
  impl_->elapsed = 0.0;
  impl_->emitCounter = 0.0;
  impl_->count = 0;
}

// Particles already out live on. The fraction owed is dropped, so emission does not resume with a
// leftover.
void ParticleSystem::stopSystem() {
  impl_->active = false;
  impl_->emitCounter = 0.0;
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

// Emission comes before the movement, so a new particle takes its first step in the update that
// made it. The clock is tested after emitting, so a duration of 0 still emits the first update's
// share: at 100 a second and 0.016 seconds, one particle.
void ParticleSystem::update(float dt) {
  Impl& im = *impl_;
  if (im.removed) return;
  if (im.active) {
    if (im.cfg.emissionRate > 0.f) {
      // The debt is capped at the capacity. Without that, a full system would save up without
      // limit and keep refilling at once long after.
      im.emitCounter = std::min(im.emitCounter + static_cast<double>(dt) * im.cfg.emissionRate,
                                static_cast<double>(im.particles.capacity()));
      while (im.count < im.particles.capacity() && im.emitCounter >= 1.0) {
        im.emitOne();
        im.emitCounter -= 1.0;
      }
    }
    im.elapsed += dt;
    // A negative duration never ends. The small tolerance lets a sum of steps that falls just
    // short of the duration count as having reached it.
    if (im.cfg.duration >= 0.f && im.elapsed >= static_cast<double>(im.cfg.duration) - 1e-9) stopSystem();
  }
  // Every particle moves on, then the dead ones go, each replaced by the last: the order this leaves is
  // the one a single pass that replaces a dead particle and goes on with its replacement leaves.
  if (moveOn(im.particles, im.count, dt, im.cfg.gravityX * dt, im.cfg.gravityY * dt)) {
    using P = Particles;
    Particles& ps = im.particles;
    const float* life = ps[P::Life];
    // `i` stays put after a replacement because the particle moved in may be dead too. Lives 0.2,
    // -0.1, 0.5, -0.3: slot 1 takes -0.3, then 0.5, and two are left.
    for (std::size_t i = 0; i < im.count;) {
      if (life[i] <= 0.f)
        ps.move(--im.count, i);
      else
        ++i;
    }
  }
  // A burst goes home even if auto-remove is on. `removed` is set before leaving the parent, and
  // nothing here touches the system after it has been handed over.
  if (!im.active && im.count == 0 && im.home) {
    im.removed = true;
    NodePtr self = detachFromParent();  // not destroyed: back to the cache for the next burst
    if (self) ParticleCache::instance().recycle(std::unique_ptr<ParticleSystem>(static_cast<ParticleSystem*>(self.release())));
  } else if (!im.active && im.count == 0 && im.autoRemove) {
    im.removed = true;
    removeFromParent();
  }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& world, float opacity) {
  const Impl& im = *impl_;
  const Texture* tex = im.texture.get();
  const float tw = tex ? static_cast<float>(tex->getWidth()) : 0.f;
  const float th = tex ? static_cast<float>(tex->getHeight()) : 0.f;
  using P = Particles;
  const Particles& ps = im.particles;
  const float *x = ps[P::X], *y = ps[P::Y], *sizes = ps[P::Size];
  const float *r = ps[P::R], *g = ps[P::G], *b = ps[P::B], *a = ps[P::A];
  for (std::size_t i = 0; i < im.count; ++i) {
    const float size = sizes[i];
    if (size <= 0.f) continue;
    const float half = size * 0.5f;
    // The steps keep colours within 0 to 1, so the rounding ends at 255.5 at most and the cast
    // gives 255.
    Color3B c{static_cast<std::uint8_t>(r[i] * 255.f + 0.5f), static_cast<std::uint8_t>(g[i] * 255.f + 0.5f),
              static_cast<std::uint8_t>(b[i] * 255.f + 0.5f)};
    const float alpha = opacity * a[i];
    if (tex && tw > 0.f && th > 0.f) {
      // Scales the picture to a square of side `size` centred on the particle, whatever its
      // proportions: a 64 by 32 picture at size 32 is scaled by 0.5 and 1.
      Affine m = world * Affine{size / tw, 0.f, 0.f, size / th, x[i] - half, y[i] - half};
      renderer.drawImage(*tex, Rect(0.f, 0.f, tw, th), m, Size(tw, th), c, alpha);
    } else {
      Affine m = world * Affine{1.f, 0.f, 0.f, 1.f, x[i] - half, y[i] - half};
      renderer.fillRect(m, Size(size, size), c, alpha);
    }
  }
}

}  // namespace eng
