#pragma once
// Particle effects from ".plist" descriptions (the common particle keys; see docs/particles.md for the
// supported subset). A system with a duration stops emitting when it has passed and, with auto-remove,
// removes itself once its last particle has died. Particles draw from their own random generator.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.h"

namespace eng {

namespace plist {
class Value;
}
class Texture;

// The emitter description read from a particle ".plist" (gravity mode). Colours are 0..1, angles degrees
// counter-clockwise from +x, speeds units per second, sizes units.
struct ParticleConfig {
  int maxParticles = 0;
  float emissionRate = 0.f;      // particles per second; maxParticles / particleLifespan when absent
  float duration = -1.f;         // seconds of emission, -1 forever
  float life = 0.f, lifeVar = 0.f;
  float speed = 0.f, speedVar = 0.f;
  float angle = 0.f, angleVar = 0.f;
  float gravityX = 0.f, gravityY = 0.f;
  float sourceVarX = 0.f, sourceVarY = 0.f;
  float startSize = 0.f, startSizeVar = 0.f;
  float endSize = -1.f, endSizeVar = 0.f;  // -1: keeps the start size
  float startColor[4] = {1.f, 1.f, 1.f, 1.f}, startColorVar[4] = {};
  float endColor[4] = {1.f, 1.f, 1.f, 1.f}, endColorVar[4] = {};
  std::string textureFile;       // as written in the description
};

// Reads a parsed description; false plus one log line naming `sourceName` when it is not a usable
// gravity-mode emitter.
bool readParticleConfig(const plist::Value& root, std::string_view sourceName, ParticleConfig& out);
// As readParticleConfig, but the line of a description that cannot be used is left in `failure`.
bool readParticleConfig(const plist::Value& root, std::string_view sourceName, ParticleConfig& out,
                        std::string& failure);

class ParticleSystem : public Node {
 public:
  ParticleSystem();
  ~ParticleSystem() override;
  // Null (and one log line) when the description cannot be read. Descriptions are read and parsed once
  // per name and resource root (see ParticleCache).
  static std::unique_ptr<ParticleSystem> create(std::string_view plist);
  // From a description held in memory (tests, the fuzzer); pictures are looked up beside `sourceName`.
  static std::unique_ptr<ParticleSystem> createFromMemory(std::string_view text, std::string_view sourceName);
  static std::unique_ptr<ParticleSystem> createWithConfig(const ParticleConfig& config,
                                                          std::string_view sourceName = {});
  // Every system draws from its own generator; systems are seeded in order of creation from a fixed start,
  // so a run is reproducible. Reseeding restarts the sequence.
  void setSeed(std::uint32_t seed);
  // Replaces the description and the picture its particles are drawn with (room for maxParticles, clamped).
  void setTexture(const ParticleConfig& config, std::shared_ptr<Texture> texture);
  const ParticleConfig& getConfig() const;

  // Seconds of emission; -1 emits forever.
  void setDuration(float seconds);
  float getDuration() const;
  void setAutoRemoveOnFinish(bool on);
  void resetSystem();
  void stopSystem();
  bool isActive() const;
  std::size_t getParticleCount() const;

  void onEnter() override;
  void update(float dt) override;
  void draw(Renderer& renderer, const Affine& world, float opacity) override;

 private:
  friend class ParticleCache;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Work done once for particle effects: each description is read and parsed at its first use (a file that
// cannot be read is remembered as well, so it is read and logged once), and finished bursts go back to an
// idle list instead of being destroyed, so a stream of bursts stops allocating once the list holds as
// many systems as run at the same time. Main thread only.
class ParticleCache {
 public:
  static ParticleCache& instance();

  // The parsed description, or null (logged at the first attempt) when it cannot be read.
  const ParticleConfig* description(std::string_view plist);
  // Starts a burst of `plist` at `at` in `parent`'s space, at z-order `z`, emitting for `duration`
  // seconds; it leaves `parent` once its last particle has died and waits for the next burst. Null when
  // the description cannot be read.
  ParticleSystem* burst(Node& parent, std::string_view plist, Vec2 at, float duration, int z);
  // Makes idle systems of `plist` until at least `count` wait (before play, so that play allocates nothing).
  void reserve(std::string_view plist, std::size_t count);
  // Reads and parses a description not read yet on the loader's worker, for its first use (see
  // plist::parseFileInBackground); nothing without a worker.
  void parseInBackground(std::string_view plist);
  // reserve, for a description read already or read on the worker and found sound; otherwise nothing (its
  // first use reads it and says what is wrong, as ever).
  void reserveIfRead(std::string_view plist, std::size_t count);
  std::size_t idleCount(std::string_view plist) const;
  // Forgets descriptions and idle systems (tests; a change of resource root also keeps them apart).
  void clear();

  ~ParticleCache();
  ParticleCache(const ParticleCache&) = delete;
  ParticleCache& operator=(const ParticleCache&) = delete;

 private:
  ParticleCache();
  friend class ParticleSystem;
  struct Entry;
  Entry* entry(std::string_view plist);
  const Entry* find(std::string_view plist) const;
  void recycle(std::unique_ptr<ParticleSystem> system);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
