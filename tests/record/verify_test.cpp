// Verification: each high-score entry of a recorded run gets the recording of the run up
// to it, which verifies to that entry; a verification is quiet and keeps to its caps.
#include "record/verify.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "record/kept.h"
#include "record/recording.h"

namespace {

// Names are ten characters, padded with spaces, and the padding shows in the printed line. By the
// expected text of entry_line, bob reads as score 400, 7 blocks, 50 seconds, board 0043, 16x13,
// speed 2 (fast), level 1 (normal).
const host::EntryMade anna{"ANNA      ", 500, 3, 40, 42, 16, 13, 2, 1};
const host::EntryMade bob{"BOB       ", 400, 7, 50, 43, 16, 13, 2, 1};
const host::EntryMade nobody{"..........", 0, 208, 0, 0, 16, 13, 2, 1};

// Draws, ends a game, makes two entries between safe points that take time, and ends with
// status 5.
int two_entries(int, char**) {
  pc::bios_set_mode(0x13);
  pc::real_ptr(0xA000, 0)[10] = 3;
  for (int i = 0; i < 3; ++i) pc::halt();
  host::note_game_end({500, 500, 3, 40, 42, 1, 2});
  pc::halt();
  host::note_entry({anna, nobody, {anna}});
  pc::real_ptr(0xA000, 0)[11] = 4;
  // Verification runs this program again, so this text would reach stdout; the quiet check
  // compares the captured stdout with an empty string.
  pc::dos_write("between\n");
  pc::halt();
  host::note_entry({bob, nobody, {anna, bob}});
  pc::halt();
  // A status other than 0 tells the whole recording from the kept ones, which stop at an entry and
  // verify with status 0.
  return 5;
}

// Filled by keep in the order the entries are made and emptied by record_two_entries before each
// run, so indexes 0 and 1 are anna's and bob's recordings of the latest run.
std::vector<std::string> kept;
void keep(const host::EntryNote&, const std::string& text) {
  kept.push_back(text);
}

// Returns the text of the whole recording and leaves the kept ones in the vector above. The checks
// here are EXPECT because ASSERT needs a function that returns void.
std::string record_two_entries() {
  host::Script script;
  std::string error;
  EXPECT_TRUE(host::parse_script("wait 2\n", &script, &error)) << error;
  host::HeadlessHost headless(std::move(script), {});
  std::ostringstream out;
  char arg0[] = "tavo";
  char* argv[] = {arg0, nullptr};
  kept.clear();
  testing::internal::CaptureStdout();
  EXPECT_EQ(host::record_run({}, &headless, out, two_entries, 1, argv, keep), 5);
  testing::internal::GetCapturedStdout();
  return out.str();
}

// Compares all nine fields by hand; a field added to EntryMade goes unchecked by these tests until
// it is listed here too.
bool same(const host::EntryMade& a, const host::EntryMade& b) {
  return a.name == b.name && a.score == b.score && a.blocks == b.blocks && a.seconds == b.seconds &&
         a.board == b.board && a.cols == b.cols && a.rows == b.rows && a.speed == b.speed &&
         a.level == b.level;
}

TEST(Verify, EachEntryKeepsTheRunUpToItWhichVerifiesToIt) {
  std::string whole = record_two_entries();
  // Stops the test here on a wrong count, since the cases below index kept[0] and kept[1].
  ASSERT_EQ(kept.size(), 2u);
  struct Case {
    std::string text;
    int status;
    std::vector<host::EntryMade> entries;
  };
  const Case cases[] = {{kept[0], 0, {anna}}, {kept[1], 0, {anna, bob}}, {whole, 5, {anna, bob}}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    host::Verification v = host::verify_recording(c.text, {}, two_entries);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "quiet";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(v.verified()) << v.error;
    EXPECT_EQ(v.status, c.status);
    ASSERT_EQ(v.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_TRUE(same(v.entries[i], c.entries[i]));
  }
}

// With the hook set, a game's end keeps the run up to it too, which verifies to that game.
TEST(Verify, AGameKeepsTheRunUpToItsEndWhichVerifiesToIt) {
  // Static, so the lambda reaches it without a capture; it outlives the test body, hence the clear
  // before use.
  static std::vector<std::string> games;
  games.clear();
  host::game_recording_hook = [](const host::GameEnd&, const std::string& r) {
    games.push_back(r);
  };
  record_two_entries();
  // The hook is global and would go on collecting games from later tests if left set.
  host::game_recording_hook = nullptr;
  ASSERT_EQ(games.size(), 1u);
  host::Verification v = host::verify_recording(games[0], {}, two_entries);
  EXPECT_TRUE(v.verified()) << v.error;
  EXPECT_EQ(v.status, 0);
  ASSERT_EQ(v.games.size(), 1u);
  EXPECT_EQ(v.games[0].score, 500);
  // The game ends before the first note_entry, so a recording cut there holds no entries.
  EXPECT_TRUE(v.entries.empty());
}

TEST(Verify, ARecordingIsRefusedPastItsCapsOrWhenItDeparts) {
  std::string whole = record_two_entries();
  std::string changed = whole;
  // Changes only the recorded end status, from 5 to 6. The seven characters replaced are the
  // newline, "end", a space, the digit and a space.
  changed.replace(changed.find("\nend 5 "), 7, "\nend 6 ");
  size_t sum = changed.rfind("sum ");
  // Recomputes the sum over every byte before the last "sum ", so the edited text still passes as
  // undamaged and the difference has to be found by running the program.
  changed =
      changed.substr(0, sum) + "sum " + host::hex64(host::hash_of(changed.data(), sum)) + "\n";
  host::VerifyLimits few_ticks, few_points, few_bytes;
  few_ticks.max_ticks = 1;
  few_points.max_safe_points = 3;
  // One byte below the real size, the tightest cap that must still refuse this recording.
  few_bytes.max_bytes = whole.size() - 1;
  struct Case {
    const char* what;
    std::string text;
    host::VerifyLimits limits;
    int status;
    const char* error;
  };
  // Status 66 marks a recording refused for a cap or damage, 65 a run that departs from its
  // recording. The errors are matched as substrings.
  const Case cases[] = {
      {"ticks", whole, few_ticks, 66, "the run passes 1 ticks"},
      {"safe points", whole, few_points, 66, "the run passes 3 safe points"},
      {"bytes", whole, few_bytes, 66, "larger than"},
      {"damaged", whole.substr(0, whole.size() - 2), {}, 66, "truncated"},
      {"departs", changed, {}, 65, "the run ends with status 5, the recording with 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    host::Verification v = host::verify_recording(c.text, c.limits, two_entries);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(v.verified());
    EXPECT_EQ(v.status, c.status);
    EXPECT_NE(v.error.find(c.error), std::string::npos) << v.error;
  }
}

TEST(Verify, SpeedsAndLevelsHaveTheGamesWords) {
  EXPECT_STREQ(host::speed_word(0), "slow");
  EXPECT_STREQ(host::speed_word(2), "fast");
  EXPECT_STREQ(host::level_word(1), "normal");
  EXPECT_STREQ(host::level_word(2), "expert");
  // Values just past either end, 3 and -1, give a question mark.
  EXPECT_STREQ(host::speed_word(3), "?");
  EXPECT_STREQ(host::level_word(-1), "?");
  EXPECT_EQ(host::entry_line(2, bob),
            "entry 2: \"BOB       \", score 400, blocks 7, seconds 50, board 0043, 16x13 fast "
            "normal");
}

// A kept recording is named after its table and what the entry holds.
TEST(Kept, IsNamedAfterItsTableAndEverythingTheEntryHolds) {
  const std::string name = host::kept_name(anna);
  EXPECT_EQ(name.substr(0, 30), "TAVO1316-fast-normal-500-0042-");
  // The 30 checked characters are followed by 16 more and a four-character ending. The player's
  // name is not in the prefix, so ANNA against ANNE must differ in the later part.
  EXPECT_EQ(name.size(), 30 + 16 + 4u) << name;
  host::EntryMade renamed = anna, other_table = anna;
  renamed.name = "ANNE      ";
  other_table.speed = 0;
  EXPECT_NE(host::kept_name(renamed), name);
  EXPECT_NE(host::kept_name(other_table), name);
}

}  // namespace
