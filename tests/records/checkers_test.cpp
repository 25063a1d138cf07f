// The warm checkers the server checks recordings with, against a checker started afresh.
#include <gtest/gtest.h>

#include <filesystem>

#include "records/support.h"
#include "records/verify.h"

namespace records {
namespace {

// Looks for the checker program in the directory of TAVO_RECORDS_PROGRAM; the other limits keep
// their defaults.
CheckLimits beside_the_server() {
  CheckLimits limits;
  limits.program =
      (std::filesystem::path(TAVO_RECORDS_PROGRAM).parent_path() / "tavo-records-check").string();
  return limits;
}

TEST(Checkers, SayWhatACheckerStartedAfreshSays) {
  const CheckLimits limits = beside_the_server();
  Checkers checkers(limits, 2);
  const std::string game = game_recording("ALICE", 42, 3);
  // The text that does not verify stands between two copies of the game, to show whether a refusal
  // leaves anything behind that changes a later answer.
  for (const std::string& text : {game, std::string("hello\n"), game}) {
    Verdict warm = checkers.verify(text), cold = verify(text, limits);
    EXPECT_EQ(warm.ok, cold.ok);
    EXPECT_EQ(warm.error, cold.error);
    ASSERT_EQ(warm.entries.size(), cold.entries.size());
    for (size_t i = 0; i < warm.entries.size(); ++i) {
      EXPECT_EQ(warm.entries[i].name, cold.entries[i].name);
      EXPECT_EQ(warm.entries[i].score, cold.entries[i].score);
      EXPECT_EQ(warm.entries[i].game, cold.entries[i].game);
      // Equality alone would also hold if both left the field empty; the length rules that out.
      EXPECT_EQ(warm.entries[i].game.size(), 64u);
    }
  }
  // The comparisons above would pass if warm and cold failed alike, so one real success is
  // demanded.
  EXPECT_TRUE(checkers.verify(game).ok);
}

TEST(Checkers, KeepTheBoundsOfACheckAndStartAFailedCheckerAgain) {
  CheckLimits quick = beside_the_server();
  quick.bounds.seconds = 0.001;
  Checkers hurried(quick, 1);
  const std::string game = game_recording("ALICE", 42, 3);
  Verdict late = hurried.verify(game);
  EXPECT_FALSE(late.ok);
  EXPECT_NE(late.error.find("takes longer"), std::string::npos) << late.error;

  CheckLimits broken = beside_the_server();
  broken.program = "/bin/true";  // ends at once: no answer
  Checkers gone(broken, 1);
  // The second round meets a checker that has already failed once, and must report it the same
  // way.
  for (int i = 0; i < 2; ++i) {
    Verdict v = gone.verify(game);
    EXPECT_FALSE(v.ok);
    EXPECT_NE(v.error.find("the checker is gone"), std::string::npos) << v.error;
  }
}

}  // namespace
}  // namespace records
