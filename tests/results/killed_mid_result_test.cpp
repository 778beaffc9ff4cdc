// The level-failed dialog's ways out, with the app killed at any moment of them: every profile the kill can
// leave (one after each commit of the store) must continue soundly. A revive paid for never brings the same
// fail back to be paid again, the fail record is never half cleared, and the menu is never left with a
// fail and a pass to continue at once.
#include "tests/results/results_fixture.h"
#include "tests/support/commit_points.h"

namespace {

using lumo_test::intIn;
using lumo_test::Profile;

enum class Way { CountdownRunsOut, ReviveTap, Close };

struct KilledCase {
  const char* name;
  Way way;
  int coins;
  int lifeItems;
};
void PrintTo(const KilledCase& c, std::ostream* os) { *os << c.name; }

class KilledMidResultTest : public ResultsTest, public ::testing::WithParamInterface<KilledCase> {};

constexpr int kLevel = 3;
constexpr int kScore = 100;

TEST_P(KilledMidResultTest, EveryProfileAKillCanLeaveContinuesSoundly) {
  const KilledCase c = GetParam();
  data()->setCurMoney(c.coins);
  data()->setLifeItemCount(c.lifeItems);
  GameFailLayer* f = failedAndShown(kLevel, kScore);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(data()->getFailLv(), kLevel);

  lumo_test::CommitPointStore* points = lumo_test::watchCommits(store);
  switch (c.way) {
    case Way::CountdownRunsOut:
      advance(9.0);
      break;
    case Way::ReviveTap:
      ASSERT_TRUE(press(f->getRoot(), "buy"));
      advance(1.0);
      break;
    case Way::Close:
      ASSERT_TRUE(press(f->getRoot(), "btn_close"));
      advance(1.0);
      break;
  }
  // A replay builds its own dialog, hidden; the menu has none.
  ASSERT_TRUE(fail() == nullptr || !fail()->isVisible()) << "the fail is decided by now, whichever way";

  for (std::size_t i = 0; i < points->points().size(); ++i) {
    const Profile& p = points->points()[i];
    const int failLv = intIn(p, "fail_curlv");
    const int failScore = intIn(p, "fail_curscore");
    SCOPED_TRACE("profile " + std::to_string(i) + ": coins " + std::to_string(intIn(p, "cur_money")) +
                 ", fail " + std::to_string(failLv) + "/" + std::to_string(failScore) + ", pass " +
                 std::to_string(intIn(p, "success_lv")));
    if (intIn(p, "cur_money") < c.coins) {
      EXPECT_EQ(failLv, 0) << "coins paid, and the same fail to pay for again";
    }
    EXPECT_TRUE((failLv == kLevel && failScore == kScore) || (failLv == 0 && failScore == 0))
        << "a fail record half cleared";
    EXPECT_FALSE(failLv > 0 && intIn(p, "success_lv") > 0) << "a fail and a pass on record together";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, KilledMidResultTest,
    ::testing::Values(KilledCase{"CountdownRevivesForCoins", Way::CountdownRunsOut, 25, 0},
                      KilledCase{"CountdownGivesUp", Way::CountdownRunsOut, 5, 0},
                      KilledCase{"ReviveTapPaysCoins", Way::ReviveTap, 25, 0},
                      KilledCase{"ReviveTapSpendsALifeItem", Way::ReviveTap, 25, 1},
                      KilledCase{"Close", Way::Close, 25, 0}),
    [](const ::testing::TestParamInfo<KilledCase>& i) { return std::string(i.param.name); });

}  // namespace
