// Particle systems: reading descriptions, emission over a duration, auto-removal, and keeping off the
// game's random sequence.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/ui/particle_system.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::Fixture;
using uitest::RecordingRenderer;

// Wraps a run of key and value pairs in the XML header, the plist element and its one root dict,
// so a test spells out only the keys it cares about. The body goes in as it is, with no escaping
// or checking, which lets the error tables pass wrong values through it.
std::string plistOf(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
         "</dict>\n</plist>\n";
}

// The shared sound description. Lives run from 0.2 to 0.3 s (0.25 give or take 0.05), and the
// frame counts in the tests below rest on that range. A duration of -1 means emission without end
// until a test sets another. No emissionRate is given, so the rate has to be derived. The picture
// is named without its folder and is looked for beside the description, as fx/dot.png.
const std::string kBurst = plistOf(
    "  <key>emitterType</key><real>0</real>\n"
    "  <key>maxParticles</key><integer>20</integer>\n"
    "  <key>particleLifespan</key><real>0.25</real>\n"
    "  <key>particleLifespanVariance</key><real>0.05</real>\n"
    "  <key>duration</key><real>-1</real>\n"
    "  <key>speed</key><real>100</real>\n"
    "  <key>speedVariance</key><real>20</real>\n"
    "  <key>angle</key><real>90</real>\n"
    "  <key>angleVariance</key><real>180</real>\n"
    "  <key>gravityy</key><real>-50</real>\n"
    "  <key>startParticleSize</key><real>10</real>\n"
    "  <key>finishParticleSize</key><real>2</real>\n"
    "  <key>startColorAlpha</key><real>1</real>\n"
    "  <key>finishColorAlpha</key><real>0</real>\n"
    "  <key>textureFileName</key><string>dot.png</string>\n");

class ParticleTest : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    // The 4 x 4 size matters: PlainParticles divides by 4 to turn a particle's size into a scale.
    picture("fx/dot.png", 4, 4);
    write("fx/burst.plist", kBurst);
  }
};

TEST_F(ParticleTest, ReadsTheSupportedKeys) {
  auto ps = eng::ParticleSystem::create("fx/burst.plist");
  ASSERT_NE(ps, nullptr);
  const eng::ParticleConfig& c = ps->getConfig();
  EXPECT_EQ(c.maxParticles, 20);
  EXPECT_FLOAT_EQ(c.emissionRate, 80.f);  // maxParticles / particleLifespan without an emissionRate
  EXPECT_EQ(c.duration, -1.f);
  EXPECT_EQ(c.gravityY, -50.f);
  EXPECT_EQ(c.endColor[3], 0.f);
  EXPECT_EQ(c.textureFile, "dot.png");
  // A sound description must be read without a word in the log.
  EXPECT_TRUE(log_.lines().empty());
}

// With a duration set in code, the system stops emitting, lets its particles die and then removes itself.
TEST_F(ParticleTest, RemovesItselfAfterItsDurationWhenAutoRemoveIsOn) {
  auto ps = eng::ParticleSystem::create("fx/burst.plist");
  // Replaces the description's -1, with which the system would emit for ever and never remove
  // itself.
  ps->setDuration(0.5f);
  ps->setAutoRemoveOnFinish(true);
  eng::Scene* s = scene();
  // The scene owns the system from here; p only watches it.
  eng::ParticleSystem* p = s->add(std::move(ps));
  std::size_t most = 0;
  RecordingRenderer r;
  for (int i = 0; i < 30; ++i) {  // the emission half second
    frames(1);
    most = std::max(most, p->getParticleCount());
    ASSERT_LE(p->getParticleCount(), 20u);
  }
  // At 80 particles a second and a mean life of 0.25 s about 20 are alive at once, so a peak above
  // 10 shows steady emission without depending on the exact draws.
  EXPECT_GT(most, 10u);
  EXPECT_FALSE(p->isActive());
  r.images.clear();
  p->draw(r, eng::Affine{}, 1.f);
  // One image for each live particle. Sizes shrink from 10 to 2 and so stay above zero for the
  // whole life, which means none is left out of the drawing.
  EXPECT_EQ(r.images.size(), p->getParticleCount());
  ASSERT_FALSE(r.images.empty());
  EXPECT_EQ(r.images[0].texture, "fx/dot.png");
  // 25 frames are about 0.42 s, enough for a particle emitted in the last active frame to die.
  // After this p may point at a system that is gone, so only the scene is asked.
  frames(25);  // longest life 0.3 s
  EXPECT_EQ(s->getChildrenCount(), 0u);
}

TEST_F(ParticleTest, WithoutAutoRemoveItStaysAndForeverKeepsEmitting) {
  auto ps = eng::ParticleSystem::create("fx/burst.plist");
  eng::ParticleSystem* p = scene()->add(std::move(ps));
  // Two seconds, several times the longest life, so the particles counted below must have been
  // emitted well after the start.
  frames(120);
  EXPECT_TRUE(p->isActive());
  EXPECT_GT(p->getParticleCount(), 0u);
  p->setDuration(0.1f);
  // The reset starts emission again under the new duration. The 60 frames that follow cover the
  // 0.1 s of emission and the 0.3 s of the longest life with room to spare.
  p->resetSystem();
  frames(60);
  EXPECT_FALSE(p->isActive());
  EXPECT_EQ(p->getParticleCount(), 0u);
  // Finished and empty, yet still a child of the scene, as auto-removal was not asked for.
  EXPECT_EQ(scene()->getChildrenCount(), 1u);
}

TEST_F(ParticleTest, RunningParticlesLeavesTheGameRandomSequenceAlone) {
  ::srand48(1234);
  // Records the first three numbers for this seed. Seeding again with the same value rewinds the
  // sequence, so one lrand48 call made while creating, updating or drawing the system would shift
  // what the last loop reads.
  long expected[3] = {::lrand48(), ::lrand48(), ::lrand48()};
  ::srand48(1234);
  auto ps = eng::ParticleSystem::create("fx/burst.plist");
  eng::ParticleSystem* p = scene()->add(std::move(ps));
  RecordingRenderer r;
  for (int i = 0; i < 40; ++i) {
    frames(1);
    p->draw(r, eng::Affine{}, 1.f);
  }
  // Without particles the comparison below would pass while proving nothing.
  ASSERT_GT(r.images.size(), 0u);
  for (long e : expected) EXPECT_EQ(::lrand48(), e);
}

// Both systems are stepped by hand, outside a scene, so they get identical time steps. Ten steps
// at 80 a second emit 13 particles, and none has died yet because the shortest life, 0.2 s, is
// longer than the 0.17 s that pass.
TEST_F(ParticleTest, SameSeedSameParticles) {
  auto a = eng::ParticleSystem::create("fx/burst.plist");
  auto b = eng::ParticleSystem::create("fx/burst.plist");
  // The seeds are set before the first update, since emission draws from the generator.
  a->setSeed(7);
  b->setSeed(7);
  RecordingRenderer ra, rb;
  for (int i = 0; i < 10; ++i) {
    a->update(1.f / 60.f);
    b->update(1.f / 60.f);
  }
  a->draw(ra, eng::Affine{}, 1.f);
  b->draw(rb, eng::Affine{}, 1.f);
  ASSERT_EQ(ra.images.size(), rb.images.size());
  ASSERT_FALSE(ra.images.empty());
  for (std::size_t i = 0; i < ra.images.size(); ++i) {
    // Compared exactly, not within a tolerance: the same seed and steps must give the same floats.
    EXPECT_EQ(ra.images[i].world.tx, rb.images[i].world.tx);
    EXPECT_EQ(ra.images[i].world.ty, rb.images[i].world.ty);
  }
}

// The rules of a system written out plainly, one particle at a time, as the oracle of the system's own
// faster update: emission at the rate over the duration, each particle's draws in their order from the
// system's generator, motion under gravity, colours and size moving toward their ends, and a dead particle
// replaced by the last one.
class PlainParticles {
 public:
  // Takes its own copy of the config. The seed must be the one given to the system under test, or
  // the two sequences of draws part at the first particle.
  PlainParticles(const eng::ParticleConfig& c, std::uint32_t seed) : cfg_(c) { rng_.seed(seed); }

  // The order is part of the rules: emit, check the duration, move, then remove the dead. A new
  // particle is therefore moved in the step that emitted it, and the step that reaches the
  // duration still emits.
  void update(float dt) {
    if (active_) {
      if (cfg_.emissionRate > 0.f) {
        // The counter carries fractions between steps: at 50 a second and 1/60 s it reaches 0.83
        // and emits nothing, then 1.67, emits one and keeps 0.67. The cap stops a long step or a
        // full system from saving up more than one filling; at 1000 a second a 0.2 s step would
        // add 200, cut to 13 when there is room for 13.
        emitCounter_ = std::min(emitCounter_ + static_cast<double>(dt) * cfg_.emissionRate,
                                static_cast<double>(cfg_.maxParticles));
        // When the room is full the loop ends with the counter still charged, so places freed by
        // deaths are refilled in the next update.
        while (ps_.size() < static_cast<std::size_t>(cfg_.maxParticles) && emitCounter_ >= 1.0) {
          emit();
          emitCounter_ -= 1.0;
        }
      }
      elapsed_ += dt;
      // A negative duration never ends. The small tolerance lets a sum of steps that falls just
      // short through rounding still count as having reached the duration.
      if (cfg_.duration >= 0.f && elapsed_ >= static_cast<double>(cfg_.duration) - 1e-9) active_ = false;
    }
    for (P& p : ps_) {
      p.life -= dt;
      p.vx += cfg_.gravityX * dt;
      // Velocity changes before position, so a step moves by the new velocity: from 100, with
      // gravity -50 and a step of 0.1, vy becomes 95 and y moves 9.5, not 10. The other order
      // would break the exact comparison.
      p.vy += cfg_.gravityY * dt;
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      for (int k = 0; k < 4; ++k) p.c[k] = std::clamp(p.c[k] + p.dc[k] * dt, 0.f, 1.f);
      p.size = std::max(0.f, p.size + p.dsize * dt);
    }
    // The index stays put after a removal, because the particle moved in from the end has not been
    // checked and may be dead too. This also fixes the order of the survivors, which the test
    // compares image by image.
    for (std::size_t i = 0; i < ps_.size();) {
      if (ps_[i].life <= 0.f) {
        ps_[i] = ps_.back();
        ps_.pop_back();
      } else {
        ++i;
      }
    }
  }

  // What the system draws with a 4 x 4 picture and no transform above it.
  std::vector<RecordingRenderer::Image> drawn() const {
    std::vector<RecordingRenderer::Image> out;
    for (const P& p : ps_) {
      // Particles shrunk to nothing still live and count but are not drawn, so there can be fewer
      // images than particles.
      if (p.size <= 0.f) continue;
      const float half = p.size * 0.5f;
      // The scale stretches the 4-unit picture to the particle's size, and taking off half the
      // size centres it. A particle of size 10 at x = 50 gets scale 2.5 and tx 45.
      const eng::Affine m = eng::Affine{} * eng::Affine{p.size / 4.f, 0.f, 0.f, p.size / 4.f, p.x - half, p.y - half};
      // Adding 0.5 before the cut to an integer rounds to the nearest step: 0.38 gives 96.9, then
      // 97.4, and so 97.
      const eng::Color3B c{static_cast<std::uint8_t>(p.c[0] * 255.f + 0.5f),
                           static_cast<std::uint8_t>(p.c[1] * 255.f + 0.5f),
                           static_cast<std::uint8_t>(p.c[2] * 255.f + 0.5f)};
      // Texture and the other fields left empty here are not compared by the test. The factor 1
      // stands for the opacity passed to draw.
      out.push_back({"", {}, m, {}, c, 1.f * p.c[3]});
    }
    return out;
  }
  std::size_t count() const { return ps_.size(); }

 private:
  struct P {
    float x, y, vx, vy, c[4], dc[4], size, dsize, life;
  };
  // Maps one generator number onto -1 to 1 with both ends included: the smallest gives -1 and the
  // largest 1. Each call uses up exactly one number.
  float rand11() {
    const double u = static_cast<double>(rng_() - std::minstd_rand::min()) /
                     static_cast<double>(std::minstd_rand::max() - std::minstd_rand::min());
    return static_cast<float>(u * 2.0 - 1.0);
  }
  // The order of the draws is the contract: x, y, life, angle, speed, start and end of each of the
  // four colour channels, start size, end size. A draw is made even where its variance is 0, so a
  // particle takes 15 numbers, or 14 with no end size. Moving, adding or skipping one changes this
  // particle and those after it.
  void emit() {
    P p{};
    p.x = cfg_.sourceVarX * rand11();
    p.y = cfg_.sourceVarY * rand11();
    // The floor keeps the divisions by life below finite: a life of 0.1 with a variance of 0.1 can
    // come out as 0.
    p.life = std::max(0.0001f, cfg_.life + cfg_.lifeVar * rand11());
    const float a = (cfg_.angle + cfg_.angleVar * rand11()) * 3.14159265358979323846f / 180.f;
    const float v = cfg_.speed + cfg_.speedVar * rand11();
    p.vx = std::cos(a) * v;
    p.vy = std::sin(a) * v;
    for (int k = 0; k < 4; ++k) {
      const float start = std::clamp(cfg_.startColor[k] + cfg_.startColorVar[k] * rand11(), 0.f, 1.f);
      const float end = std::clamp(cfg_.endColor[k] + cfg_.endColorVar[k] * rand11(), 0.f, 1.f);
      p.c[k] = start;
      // A change per second, chosen so that the channel arrives at its end value just as the life
      // runs out.
      p.dc[k] = (end - start) / p.life;
    }
    p.size = std::max(0.f, cfg_.startSize + cfg_.startSizeVar * rand11());
    // A negative end size means the particle keeps its starting size. No number is drawn in that
    // case.
    const float end = cfg_.endSize < 0.f ? p.size : std::max(0.f, cfg_.endSize + cfg_.endSizeVar * rand11());
    p.dsize = (end - p.size) / p.life;
    ps_.push_back(p);
  }

  eng::ParticleConfig cfg_;
  std::minstd_rand rng_;
  std::vector<P> ps_;
  // Time and emission are summed in double, while the particles' own values are float.
  double emitCounter_ = 0.0, elapsed_ = 0.0;
  bool active_ = true;
};

// One row of the comparison table; what becomes the test's name.
struct ParticleRun {
  const char* what;
  eng::ParticleConfig config;
};
// GoogleTest finds this overload by the argument's type and shows the row's name in place of its
// raw bytes.
void PrintTo(const ParticleRun& r, std::ostream* os) { *os << r.what; }

// The base config for the table. Lives of 0.3 to 0.6 s at 120 a second would hold about 54
// particles, more than the 40 allowed, so it also leans on the limit.
eng::ParticleConfig sparkLike() {
  eng::ParticleConfig c;
  c.maxParticles = 40;
  c.emissionRate = 120.f;
  c.duration = 0.5f;
  c.life = 0.45f, c.lifeVar = 0.15f;
  c.speed = 170.f, c.speedVar = 70.f;
  c.angle = 90.f, c.angleVar = 180.f;
  c.gravityY = -260.f;
  c.sourceVarX = c.sourceVarY = 14.f;
  c.startSize = 26.f, c.startSizeVar = 8.f, c.endSize = 4.f, c.endSizeVar = 2.f;
  const float start[4] = {1.f, 0.86f, 0.38f, 1.f}, startVar[4] = {0.f, 0.1f, 0.2f, 0.f};
  const float end[4] = {1.f, 0.55f, 0.15f, 0.f};
  std::copy(start, start + 4, c.startColor);
  std::copy(startVar, startVar + 4, c.startColorVar);
  std::copy(end, end + 4, c.endColor);
  c.textureFile = "dot.png";
  return c;
}

// Odd room (not a whole number of any vector width), lives short enough that particles die every frame,
// colours and sizes whose variance reaches past their bounds, no end size, no duration.
ParticleRun withChanges(const char* what, int maxParticles, float rate, float life, float lifeVar, float endSize,
                        float colourVar, float duration) {
  eng::ParticleConfig c = sparkLike();
  c.maxParticles = maxParticles;
  c.emissionRate = rate;
  c.life = life, c.lifeVar = lifeVar;
  // Start sizes are drawn from -1 to 11, so some are clamped to 0.
  c.startSize = 5.f, c.startSizeVar = 6.f;
  c.endSize = endSize, c.endSizeVar = 3.f;
  c.gravityX = 40.f;
  c.duration = duration;
  // The variance goes to both ends of all four channels, alpha included, which pushes draws past 0
  // and 1 into the clamps.
  for (int k = 0; k < 4; ++k) c.startColorVar[k] = c.endColorVar[k] = colourVar;
  return {what, c};
}

class PlainRules : public ParticleTest, public ::testing::WithParamInterface<ParticleRun> {};

// Runs the system and the plain rules side by side with one seed and one series of steps, and
// compares count, transform, colour and opacity after each step. A mismatch is caught in the frame
// where it first shows.
TEST_P(PlainRules, EveryFrameDrawsWhatThePlainRulesGive) {
  auto ps = eng::ParticleSystem::createWithConfig(GetParam().config, "fx/rules.plist");
  ASSERT_NE(ps, nullptr);
  ps->setSeed(99);
  PlainParticles plain(GetParam().config, 99);
  // Mixes ordinary frames with a double one, a tiny one, a zero step in which nothing may move,
  // and a 0.2 s stall that outlasts many lives. One round is about 0.3 s, so 150 frames cover some
  // 5.5 s, beyond the longest duration in the table, 1.5 s.
  const float steps[] = {1.f / 60.f, 1.f / 60.f, 1.f / 30.f, 0.001f, 1.f / 60.f, 0.f, 0.2f, 1.f / 60.f};
  std::size_t most = 0, drawnAtAll = 0;
  for (int frame = 0; frame < 150; ++frame) {
    const float dt = steps[frame % std::size(steps)];
    ps->update(dt);
    plain.update(dt);
    ASSERT_EQ(ps->getParticleCount(), plain.count()) << "frame " << frame;
    RecordingRenderer r;
    ps->draw(r, eng::Affine{}, 1.f);
    const auto want = plain.drawn();
    ASSERT_EQ(r.images.size(), want.size()) << "frame " << frame;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const auto& got = r.images[i];
      // Exact equality on purpose: the faster update must give the same floats, so reordering its
      // arithmetic can fail here even if the picture looks the same.
      ASSERT_TRUE(got.world.tx == want[i].world.tx && got.world.ty == want[i].world.ty &&
                  got.world.a == want[i].world.a && got.world.d == want[i].world.d &&
                  got.color.r == want[i].color.r && got.color.g == want[i].color.g &&
                  got.color.b == want[i].color.b && got.opacity == want[i].opacity)
          << "frame " << frame << ", particle " << i << ": at " << got.world.tx << "," << got.world.ty << " want "
          << want[i].world.tx << "," << want[i].world.ty;
    }
    most = std::max(most, plain.count());
    drawnAtAll += want.size();
  }
  // Guards against two empty systems agreeing with each other.
  EXPECT_GT(most, 0u);
  EXPECT_GT(drawnAtAll, 0u);
}

// The rows press on different rules: a room of 7 with lives of 0.01 to 0.09 s, a negative end size
// that drops one draw, and 1000 a second into 13 places with lives down to the floor. The names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainRules,
    ::testing::Values(ParticleRun{"spark", sparkLike()},
                      withChanges("odd_room_short_lives", 7, 300.f, 0.05f, 0.04f, 0.f, 0.8f, -1.f),
                      withChanges("no_end_size", 37, 50.f, 1.f, 0.9f, -1.f, 0.3f, 1.5f),
                      withChanges("full_and_dying", 13, 1000.f, 0.1f, 0.1f, 2.f, 0.5f, 0.7f)),
    [](const auto& info) { return std::string(info.param.what); });

struct BadParticles {
  const char* what;
  std::string text;
  const char* names = "";  // the key the line names, when one is at fault
};
void PrintTo(const BadParticles& c, std::ostream* os) { *os << c.what; }

class ParticleErrors : public Fixture, public ::testing::WithParamInterface<BadParticles> {};

// The text comes from memory, so no file of that name is needed; the path is passed so that the
// log line can name it. Exactly one line is required, neither silence nor a chain of follow-up
// errors.
TEST_P(ParticleErrors, RejectWithOneLine) {
  EXPECT_EQ(eng::ParticleSystem::createFromMemory(GetParam().text, "fx/bad.plist"), nullptr);
  auto lines = log_.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("fx/bad.plist"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(GetParam().names), std::string::npos) << lines[0];
}

// The rows run from text that is no plist at all, through a wrong root and missing or out-of-range
// values, to an unsupported emitter type and words where numbers belong. The later rows include
// the required keys, so only the value under test can be the reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, ParticleErrors,
    ::testing::Values(
        BadParticles{"not_xml", "maxParticles=3"},
        BadParticles{"array_root", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array/></plist>\n"},
        BadParticles{"no_max", plistOf("<key>particleLifespan</key><real>1</real>\n")},
        BadParticles{"no_life", plistOf("<key>maxParticles</key><integer>5</integer>\n")},
        BadParticles{"zero_max", plistOf("<key>maxParticles</key><integer>0</integer><key>particleLifespan</key><real>1</real>\n")},
        BadParticles{"huge_max", plistOf("<key>maxParticles</key><integer>100000000</integer><key>particleLifespan</key><real>1</real>\n")},
        BadParticles{"radial", plistOf("<key>emitterType</key><real>1</real><key>maxParticles</key><integer>5</integer><key>particleLifespan</key><real>1</real>\n")},
        BadParticles{"text_speed", plistOf("<key>maxParticles</key><integer>5</integer><key>particleLifespan</key><real>1</real><key>speed</key><string>fast</string>\n"), "bad number: speed"},
        // A key whose name is made from parts (the colours): the line still names it whole.
        BadParticles{"text_colour", plistOf("<key>maxParticles</key><integer>5</integer><key>particleLifespan</key><real>1</real><key>startColorGreen</key><string>lime</string>\n"), "bad number: startColorGreen"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ParticleTest, TruncatedAtEveryOffsetIsRejectedWithOneLine) {
  const std::string& full = kBurst;
  const std::size_t complete = full.rfind("</plist>") + 8;  // any cut before this is incomplete
  for (std::size_t cut = 0; cut < complete; ++cut) {
    // The view shows the parser the first cut bytes without copying, starting with none at all.
    // Wherever the text stops, inside a tag, a key or a number, the result must be a refusal.
    EXPECT_EQ(eng::ParticleSystem::createFromMemory(std::string_view(full.data(), cut), "cut.plist"), nullptr)
        << "cut " << cut;
    // Taking the lines also empties the log, so each cut is judged by its own line.
    EXPECT_EQ(log_.take().size(), 1u) << "cut " << cut;
  }
}

TEST_F(ParticleTest, MissingOrDamagedFileIsReadAndLoggedOnceHoweverOftenItIsAskedFor) {
  write("fx/damaged.plist", kBurst.substr(0, kBurst.size() / 2));
  for (const char* name : {"fx/none.plist", "fx/damaged.plist"}) {
    SCOPED_TRACE(name);
    eng::Node parent;
    for (int i = 0; i < 30; ++i) {  // a removal of 30 stars asks once per star
      EXPECT_EQ(eng::ParticleSystem::create(name), nullptr);
      EXPECT_EQ(eng::ParticleCache::instance().burst(parent, name, {0.f, 0.f}, 0.5f, 1), nullptr);
    }
    // One line for 60 requests, 30 through create and 30 through burst: a failure is remembered,
    // and both ways in share that memory.
    EXPECT_EQ(log_.take().size(), 1u);
    EXPECT_EQ(parent.getChildrenCount(), 0u);
  }
}

// Systems are made ahead of a description's first use only when it was read ahead on the loader's worker
// and is sound: a missing, damaged or unusable one is left for its first use, which says what is wrong
// then, with the line it always had (the file is read ahead, then moved away).
TEST_F(ParticleTest, SystemsAreMadeAheadOnlyForADescriptionReadAheadAndSound) {
  write("fx/damaged.plist", kBurst.substr(0, kBurst.size() / 2));
  // Well-formed, but of an emitter type that is refused, so it fails at a later stage than the
  // damaged file.
  write("fx/ring.plist", plistOf("  <key>emitterType</key><real>1</real>\n"
                                 "  <key>maxParticles</key><integer>5</integer>\n"
                                 "  <key>particleLifespan</key><real>1</real>\n"));
  eng::ParticleCache& cache = eng::ParticleCache::instance();
  eng::TextureCache& textures = eng::TextureCache::instance();
  for (const char* name : {"fx/burst.plist", "fx/damaged.plist", "fx/ring.plist", "fx/none.plist"}) {
    SCOPED_TRACE(name);
    cache.clear();
    eng::ParticleSystem::create(name);
    // The reference: what a plain first use logs for this name, which is nothing for the sound
    // one.
    const std::vector<std::string> lines = log_.take();
    for (const bool worker : {false, true}) {
      // Forgets the outcome of the previous use; a remembered failure would otherwise keep the
      // later line from appearing.
      cache.clear();
      textures.setAsyncMode(worker ? eng::TextureCache::AsyncMode::Worker
                                   : eng::TextureCache::AsyncMode::Deterministic);
      cache.parseInBackground(name);
      // Waits for the reading to finish before the file is moved away beneath it.
      textures.waitForWorker();
      const std::filesystem::path file = root_ / name, moved = root_ / (std::string(name) + ".away");
      // Without the worker nothing is read ahead, so the file has to stay in place for the create
      // below. The missing file cannot be moved at all.
      const bool away = worker && std::filesystem::exists(file);
      if (away) std::filesystem::rename(file, moved);
      cache.reserveIfRead(name, 3);
      // Three systems only for the sound description read by the worker; the other combinations
      // leave none.
      EXPECT_EQ(cache.idleCount(name), worker && std::string(name) == "fx/burst.plist" ? 3u : 0u);
      EXPECT_TRUE(log_.take().empty());
      EXPECT_EQ(eng::ParticleSystem::create(name) != nullptr, std::string(name) == "fx/burst.plist");
      // Late or early reading must not change the message: the same lines as the plain first use.
      EXPECT_EQ(log_.take(), lines);
      // Puts the file and the mode back for the next round. The checks above are EXPECTs, which
      // carry on after a failure, so this is still reached.
      if (away) std::filesystem::rename(moved, file);
      textures.setAsyncMode(eng::TextureCache::AsyncMode::Deterministic);
    }
  }
}

// Follows one system through the cache: burst, last particles, idle, and burst again. The file is
// deleted after the first burst, so whatever works later comes from memory.
TEST_F(ParticleTest, FinishedBurstsAreReusedAndTheDescriptionIsReadOnce) {
  eng::Director& d = eng::Director::instance();
  d.runWithScene(eng::make<eng::Scene>());
  eng::Node* layer = d.getRunningScene()->add(eng::make<eng::Node>());
  eng::ParticleCache& cache = eng::ParticleCache::instance();
  eng::ParticleSystem* first = cache.burst(*layer, "fx/burst.plist", {10.f, 20.f}, 0.1f, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getParent(), layer);
  EXPECT_EQ(first->getLocalZOrder(), 3);
  EXPECT_EQ(first->getPosition(), eng::Vec2(10.f, 20.f));
  std::filesystem::remove(root_ / "fx/burst.plist");  // later bursts never read it again
  // Six frames make up the 0.1 s of emission. The particles live at least 0.2 s, so some must
  // remain when it stops.
  for (int i = 0; i < 6 && first->isActive(); ++i) d.step(1.0 / 60.0);
  EXPECT_FALSE(first->isActive());
  EXPECT_GT(first->getParticleCount(), 0u);  // still drawing its last particles
  // The limit of 60 frames keeps a system that never leaves from hanging the test.
  for (int i = 0; i < 60 && layer->getChildrenCount() > 0; ++i) d.step(1.0 / 60.0);
  EXPECT_EQ(layer->getChildrenCount(), 0u);  // gone from the screen once its last particle died
  EXPECT_EQ(cache.idleCount("fx/burst.plist"), 1u);

  eng::ParticleSystem* again = cache.burst(*layer, "fx/burst.plist", {5.f, 6.f}, 0.2f, 1000);
  EXPECT_EQ(again, first);  // the same system, emitting afresh
  EXPECT_TRUE(again->isActive());
  EXPECT_EQ(again->getDuration(), 0.2f);
  EXPECT_EQ(again->getLocalZOrder(), 1000);
  EXPECT_EQ(cache.idleCount("fx/burst.plist"), 0u);
  // The only idle system is in use again, so this burst has to build another.
  eng::ParticleSystem* second = cache.burst(*layer, "fx/burst.plist", {0.f, 0.f}, 0.2f, 1);
  ASSERT_NE(second, nullptr);  // a new system, from the description read the first time
  EXPECT_NE(second, again);
  EXPECT_EQ(second->getConfig().maxParticles, 20);
  d.step(1.0 / 60.0);
  d.step(1.0 / 60.0);
  EXPECT_GT(again->getParticleCount(), 0u);
  EXPECT_TRUE(log_.take().empty());

  // Both bursts are still on screen and do not count as idle, so the count goes from 0 to 4.
  cache.reserve("fx/burst.plist", 4);
  EXPECT_EQ(cache.idleCount("fx/burst.plist"), 4u);
}

}  // namespace
