// Particle systems: reading descriptions, emission over a duration, auto-removal, and keeping off the
// game's random sequence.
#include <cstdlib>
#include <filesystem>

#include "engine/ui/particle_system.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::Fixture;
using uitest::RecordingRenderer;

std::string plistOf(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
         "</dict>\n</plist>\n";
}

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
  EXPECT_TRUE(log_.lines().empty());
}

// With a duration set in code, the system stops emitting, lets its particles die and then removes itself.
TEST_F(ParticleTest, RemovesItselfAfterItsDurationWhenAutoRemoveIsOn) {
  auto ps = eng::ParticleSystem::create("fx/burst.plist");
  ps->setDuration(0.5f);
  ps->setAutoRemoveOnFinish(true);
  eng::Scene* s = scene();
  eng::ParticleSystem* p = s->add(std::move(ps));
  std::size_t most = 0;
  RecordingRenderer r;
  for (int i = 0; i < 30; ++i) {  // the emission half second
    frames(1);
    most = std::max(most, p->getParticleCount());
    ASSERT_LE(p->getParticleCount(), 20u);
  }
  EXPECT_GT(most, 10u);
  EXPECT_FALSE(p->isActive());
  r.images.clear();
  p->draw(r, eng::Affine{}, 1.f);
  EXPECT_EQ(r.images.size(), p->getParticleCount());
  ASSERT_FALSE(r.images.empty());
  EXPECT_EQ(r.images[0].texture, "fx/dot.png");
  frames(25);  // longest life 0.3 s
  EXPECT_EQ(s->getChildrenCount(), 0u);
}

TEST_F(ParticleTest, WithoutAutoRemoveItStaysAndForeverKeepsEmitting) {
  auto ps = eng::ParticleSystem::create("fx/burst.plist");
  eng::ParticleSystem* p = scene()->add(std::move(ps));
  frames(120);
  EXPECT_TRUE(p->isActive());
  EXPECT_GT(p->getParticleCount(), 0u);
  p->setDuration(0.1f);
  p->resetSystem();
  frames(60);
  EXPECT_FALSE(p->isActive());
  EXPECT_EQ(p->getParticleCount(), 0u);
  EXPECT_EQ(scene()->getChildrenCount(), 1u);
}

TEST_F(ParticleTest, RunningParticlesLeavesTheGameRandomSequenceAlone) {
  ::srand48(1234);
  long expected[3] = {::lrand48(), ::lrand48(), ::lrand48()};
  ::srand48(1234);
  auto ps = eng::ParticleSystem::create("fx/burst.plist");
  eng::ParticleSystem* p = scene()->add(std::move(ps));
  RecordingRenderer r;
  for (int i = 0; i < 40; ++i) {
    frames(1);
    p->draw(r, eng::Affine{}, 1.f);
  }
  ASSERT_GT(r.images.size(), 0u);
  for (long e : expected) EXPECT_EQ(::lrand48(), e);
}

TEST_F(ParticleTest, SameSeedSameParticles) {
  auto a = eng::ParticleSystem::create("fx/burst.plist");
  auto b = eng::ParticleSystem::create("fx/burst.plist");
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
    EXPECT_EQ(ra.images[i].world.tx, rb.images[i].world.tx);
    EXPECT_EQ(ra.images[i].world.ty, rb.images[i].world.ty);
  }
}

struct BadParticles {
  const char* what;
  std::string text;
};
void PrintTo(const BadParticles& c, std::ostream* os) { *os << c.what; }

class ParticleErrors : public Fixture, public ::testing::WithParamInterface<BadParticles> {};

TEST_P(ParticleErrors, RejectWithOneLine) {
  EXPECT_EQ(eng::ParticleSystem::createFromMemory(GetParam().text, "fx/bad.plist"), nullptr);
  auto lines = log_.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("fx/bad.plist"), std::string::npos) << lines[0];
}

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
        BadParticles{"text_speed", plistOf("<key>maxParticles</key><integer>5</integer><key>particleLifespan</key><real>1</real><key>speed</key><string>fast</string>\n")}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ParticleTest, TruncatedAtEveryOffsetIsRejectedWithOneLine) {
  const std::string& full = kBurst;
  const std::size_t complete = full.rfind("</plist>") + 8;  // any cut before this is incomplete
  for (std::size_t cut = 0; cut < complete; ++cut) {
    EXPECT_EQ(eng::ParticleSystem::createFromMemory(std::string_view(full.data(), cut), "cut.plist"), nullptr)
        << "cut " << cut;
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
    EXPECT_EQ(log_.take().size(), 1u);
    EXPECT_EQ(parent.getChildrenCount(), 0u);
  }
}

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
  for (int i = 0; i < 6 && first->isActive(); ++i) d.step(1.0 / 60.0);
  EXPECT_FALSE(first->isActive());
  EXPECT_GT(first->getParticleCount(), 0u);  // still drawing its last particles
  for (int i = 0; i < 60 && layer->getChildrenCount() > 0; ++i) d.step(1.0 / 60.0);
  EXPECT_EQ(layer->getChildrenCount(), 0u);  // gone from the screen once its last particle died
  EXPECT_EQ(cache.idleCount("fx/burst.plist"), 1u);

  eng::ParticleSystem* again = cache.burst(*layer, "fx/burst.plist", {5.f, 6.f}, 0.2f, 1000);
  EXPECT_EQ(again, first);  // the same system, emitting afresh
  EXPECT_TRUE(again->isActive());
  EXPECT_EQ(again->getDuration(), 0.2f);
  EXPECT_EQ(again->getLocalZOrder(), 1000);
  EXPECT_EQ(cache.idleCount("fx/burst.plist"), 0u);
  eng::ParticleSystem* second = cache.burst(*layer, "fx/burst.plist", {0.f, 0.f}, 0.2f, 1);
  ASSERT_NE(second, nullptr);  // a new system, from the description read the first time
  EXPECT_NE(second, again);
  EXPECT_EQ(second->getConfig().maxParticles, 20);
  d.step(1.0 / 60.0);
  d.step(1.0 / 60.0);
  EXPECT_GT(again->getParticleCount(), 0u);
  EXPECT_TRUE(log_.take().empty());

  cache.reserve("fx/burst.plist", 4);
  EXPECT_EQ(cache.idleCount("fx/burst.plist"), 4u);
}

}  // namespace
