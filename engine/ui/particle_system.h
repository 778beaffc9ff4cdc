#pragma once
// Particle effects from ".plist" descriptions (the common particle keys; see docs/particles.md for the
// supported subset). A system with a duration stops emitting when it has passed and, with auto-remove,
// removes itself once its last particle has died. Particles draw from their own random generator.
#include <memory>
#include <string_view>

#include "engine/core/node.h"

namespace eng {

class ParticleSystem : public Node {
 public:
  ParticleSystem();
  ~ParticleSystem() override;
  // Null (and one log line) when the description cannot be read.
  static std::unique_ptr<ParticleSystem> create(std::string_view plist);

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
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
