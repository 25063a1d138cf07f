/*
 * Checks the high score table from single bytes up to the whole update after a game. The first
 * tests work on tables in memory: entry layout, table order and insertion by score. The ScoreFile
 * tests then open real files in a scratch directory, and the last group runs update_hi_scores on a
 * started program whose keys come from a script. Board size, timer vector and entry hook are
 * globals, so the fixtures set them before the code under test runs.
 */
#include "shell/hiscore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/clock.h"
#include "game/settings.h"
#include "input/input.h"
#include "pc/pc.h"
#include "shell/startup.h"
#include "support/files.h"
#include "support/machine.h"

namespace {

// Pads the name with blanks to ten characters and closes it with a zero. The name must have at
// most ten characters, since the copy is not bounded.
HISCORE entry(const char* name, int32_t score, int16_t blocks = 7, int16_t seconds = 65,
              int16_t board = 1234) {
  HISCORE e;
  std::memset(e.name, ' ', 10);
  std::memcpy(e.name, name, std::strlen(name));
  e.name[10] = 0;
  e.score = score;
  e.blocks = blocks;
  e.seconds = seconds;
  e.board = board;
  return e;
}

std::vector<int32_t> scores(const uint8_t* table) {
  std::vector<int32_t> s;
  for (int r = 0; r < hiscore_entries; r++)
    s.push_back(read_hiscore(table + r * hiscore_entry_size).score);
  return s;
}

std::string name_at(const uint8_t* table, int r) {
  return std::string(read_hiscore(table + r * hiscore_entry_size).name, 10);
}

TEST(HiscoreEntry, LittleEndianLayoutWithoutPadding) {
  uint8_t bytes[hiscore_entry_size];
  write_hiscore(bytes, entry("ANNA", -2, 0x1234, -1, 9999));
  // Numbers are stored low byte first: 9999 is 270Fh and gives 0F 27. The name takes 11 bytes, the
  // score 4 and the other three fields 2 each, 21 in all, so padding would shift the bytes
  // compared.
  const uint8_t expected[hiscore_entry_size] = {'A',  'N',  'N',  'A',  ' ',  ' ',  ' ',
                                                ' ',  ' ',  ' ',  0,    0xFE, 0xFF, 0xFF,
                                                0xFF, 0x34, 0x12, 0xFF, 0xFF, 0x0F, 0x27};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
  HISCORE back = read_hiscore(bytes);
  EXPECT_EQ(back.score, -2);
  EXPECT_EQ(back.blocks, 0x1234);
  EXPECT_EQ(back.seconds, -1);
  EXPECT_EQ(back.board, 9999);
}

// A table is 9 entries of 21 bytes, 189 in all, and a level is three tables, 567. Level 2, speed
// 2, index 8 gives 2 * 567 + 2 * 189 = 1512, plus 8 * 21 = 168.
TEST(HiscoreEntry, TablesFollowLevelThenSpeed) {
  uint8_t image[score_file_size];
  EXPECT_EQ(hiscore_entry(image, 0, 0, 0) - image, 0);
  EXPECT_EQ(hiscore_entry(image, 0, 1, 0) - image, 189);
  EXPECT_EQ(hiscore_entry(image, 1, 0, 2) - image, 567 + 42);
  EXPECT_EQ(hiscore_entry(image, 2, 2, 8) - image, 1512 + 168);
}

class InsertHiscore : public ::testing::Test {
 protected:
  void SetUp() override {
    const int32_t start[] = {900, 800, 700, 700, 500, 400, 300, 200, 100};
    for (int r = 0; r < hiscore_entries; r++) {
      char name[11];
      std::snprintf(name, sizeof name, "OLD%d", r + 1);
      write_hiscore(table + r * hiscore_entry_size, entry(name, start[r]));
    }
  }
  uint8_t table[hiscore_table_size];
};

TEST_F(InsertHiscore, PlacesBelowEqualScoresAndDropsRankNine) {
  struct Case {
    int32_t score;
    int rank;  // where the new entry lands
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {1000, 0, {1000, 900, 800, 700, 700, 500, 400, 300, 200}},
      {700, 4, {900, 800, 700, 700, 700, 500, 400, 300, 200}},
      {101, 8, {900, 800, 700, 700, 500, 400, 300, 200, 101}},
      {900, 1, {900, 900, 800, 700, 700, 500, 400, 300, 200}},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(insert_hiscore(table, entry("NEW", c.score)), 1) << c.score;
    EXPECT_EQ(scores(table), c.after) << c.score;
    EXPECT_EQ(name_at(table, c.rank), "NEW       ") << c.score;
  }
  SetUp();
  // The new 700 takes index 4, so both old 700s keep indexes 2 and 3, and OLD5 moves from index 4
  // to 5.
  insert_hiscore(table, entry("NEW", 700));
  EXPECT_EQ(name_at(table, 2), "OLD3      ");
  EXPECT_EQ(name_at(table, 3), "OLD4      ");
  EXPECT_EQ(name_at(table, 5), "OLD5      ") << "lower entries move down whole";
  EXPECT_EQ(read_hiscore(table + 5 * hiscore_entry_size).board, 1234);
}

TEST_F(InsertHiscore, ScoreEqualToRankNineOrBelowLeavesTheTable) {
  // The table is not reset between scores, as each refused insertion must leave it byte for byte
  // the same. 100 ties with rank nine, so a score has to be strictly higher to enter.
  for (int32_t s : {100, 0, -5}) {
    uint8_t before[hiscore_table_size];
    std::memcpy(before, table, sizeof table);
    EXPECT_EQ(insert_hiscore(table, entry("NEW", s)), 0) << s;
    EXPECT_EQ(std::memcmp(before, table, sizeof table), 0) << s;
  }
}

// Reads the score file of a 13 by 16 board from the current directory. A file that cannot be
// opened gives an empty vector.
std::vector<uint8_t> file() {
  std::ifstream in("TAVO1316.SCO", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Returns the code of the pc::Exit that f throws, or -1 if f returns normally, so a test can go on
// after code that ends the program.
int exit_code(void (*f)()) {
  try {
    f();
  } catch (const pc::Exit& e) {
    return e.code;
  }
  return -1;
}

// A machine with the clock running, as in the game.
class ScoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    game_board.rows = 13;
    game_board.cols = 16;
    pc::dos_set_vector(0x1C, timer);
  }
  // Declared before the machine, so the directory is in place when the machine is built and
  // outlasts it.
  test::TempDir dir_{"tavo-hiscore", true};  // a scratch current directory
  test::Machine machine_;
};

TEST_F(ScoreFile, NameFollowsTheBoardSize) {
  char name[score_file_name_size];
  score_file_name(name);
  EXPECT_STREQ(name, "TAVO1316.SCO");
  game_board.rows = 7;
  game_board.cols = 9;
  score_file_name(name);
  EXPECT_STREQ(name, "TAVO0709.SCO");
}

TEST_F(ScoreFile, MissingFileIsCreatedWithDefaultTables) {
  int h = open_score_file();
  ASSERT_GE(h, 0);
  pc::dos_close(h);
  std::vector<uint8_t> bytes = file();
  ASSERT_EQ(bytes.size(), 1701u);
  // 81 entries are 3 levels by 3 speeds by 9 ranks. Comparing 11 bytes covers the ten dots and the
  // closing zero.
  for (int i = 0; i < 81; i++) {
    HISCORE e = read_hiscore(bytes.data() + 21 * i);
    ASSERT_EQ(std::memcmp(e.name, "..........", 11), 0) << i;
    ASSERT_EQ(e.score, 0) << i;
    ASSERT_EQ(e.blocks, 13 * 16) << i;
    ASSERT_EQ(e.seconds, 0) << i;
    ASSERT_EQ(e.board, 0) << i;
  }
}

TEST_F(ScoreFile, ExistingFileIsOpenedAsItIs) {
  // 99 bytes longer than a score file and filled with a changing pattern, so cutting or resetting
  // the file on opening would show.
  std::vector<uint8_t> image(1800);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<uint8_t>(i * 7);
  std::ofstream("TAVO1316.SCO", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
  int h = open_score_file();
  ASSERT_GE(h, 0);
  pc::dos_close(h);
  EXPECT_EQ(file(), image);
}

TEST_F(ScoreFile, HeldByAnotherOpenerGivesUpAfterEightyTicks) {
  // This handle stays open during the second open_score_file, which has to wait for it in vain
  // before ending the program.
  int h = open_score_file();
  ASSERT_GE(h, 0);
  uint64_t start = machine_.ticks();
  EXPECT_EQ(exit_code([] { open_score_file(); }), 1);
  EXPECT_GE(machine_.ticks() - start, 80u);
  EXPECT_LT(machine_.ticks() - start, 90u);
  EXPECT_EQ(machine_.stdout_text(), "\nERROR: Could not open high score file\n");
  pc::dos_close(h);
}

TEST_F(ScoreFile, ReadOnlyFileIsRefusedAtOnce) {
  std::ofstream("TAVO1316.SCO", std::ios::binary) << std::string(1701, 'x');
  std::filesystem::permissions("TAVO1316.SCO", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
  if (pc::dos_can_read_write("TAVO1316.SCO"))
    GTEST_SKIP() << "the host lets this user write a read-only file";
  uint64_t start = machine_.ticks();
  EXPECT_EQ(exit_code([] { open_score_file(); }), 1);
  // The tick count must not move at all: missing write permission is not waited out, unlike a file
  // held by another opener.
  EXPECT_EQ(machine_.ticks(), start);
  EXPECT_EQ(machine_.stdout_text(), "\nERROR: Could not open high score file\n");
}

TEST_F(ScoreFile, FreshFileThatCannotBeWrittenIsRemoved) {
  // The file already exists when this write fails. Left behind, it would be opened as it is the
  // next time.
  pc::dos_fail_io(1);  // the write of the default tables
  EXPECT_EQ(exit_code([] { open_score_file(); }), 1);
  EXPECT_EQ(machine_.stdout_text(), "\nERROR: Could not open high score file\n");
  EXPECT_FALSE(std::filesystem::exists("TAVO1316.SCO"));
}

// The program started up to its menu, with a finished game's totals, in a scratch
// directory; the script types the name "Eve" and leaves the table.
class Finished {
 public:
  // The keys are taken in order: the first ends the title, Eve and Enter answer the name prompt,
  // and the last Enter leaves the table. Level 2 and speed 1 choose the table that the tests below
  // fill and check.
  explicit Finished(pc::Config config = {})
      : machine_(config, "key a\nwait 5\ntype Eve\nkey enter\nwait 5\nkey enter\n") {
    pc::harderr(dos_error_handler);
    ok_ = startup(0) == 1;
    score = 5000;
    blocks = 100;
    game_seconds = 75;
    board = 77;
    level = 2;
    speed = 1;
  }
  // Members are destroyed after this body, so shutdown still has its machine. Without the freed_
  // check, memory released by the critical-error handler would be released again.
  ~Finished() {
    shutdown();
    if (!freed_) freeall();
  }
  bool ok_;
  bool freed_ = false;  // the critical-error handler has released the game memory
  test::TempDir dir_{"tavo-hiscore", true};  // a scratch current directory
  test::Machine machine_;
};

// What the host is told of each entry written: the entry, the rank 9 it dropped, the table.
struct Told {
  HISCORE entry, dropped, first;
};
std::vector<Told> told;
void tell(const HISCORE& entry, const HISCORE& dropped, const uint8_t* table) {
  told.push_back({entry, dropped, read_hiscore(table)});
}
// Holds the hook for the life of the object. The destructor removes it even when a failed ASSERT
// leaves the test early, so later tests are not recorded.
struct Telling {
  Telling() {
    told.clear();
    hiscore_entry_hook = tell;
  }
  ~Telling() { hiscore_entry_hook = nullptr; }
};

TEST(ScoreUpdate, EntryIsWrittenIntoItsTableAndShown) {
  Finished game;
  ASSERT_TRUE(game.ok_);
  Telling telling;
  update_hi_scores();
  ASSERT_EQ(told.size(), 1u) << "the host is told of the entry once";
  EXPECT_EQ(std::string(told[0].entry.name, 10), "Eve       ");
  EXPECT_EQ(told[0].entry.score, 5000);
  EXPECT_EQ(std::string(told[0].dropped.name, 10), "..........") << "the old rank 9";
  EXPECT_EQ(told[0].dropped.blocks, 208);
  EXPECT_EQ(std::string(told[0].first.name, 10), "Eve       ") << "the table as written";
  std::vector<uint8_t> bytes = file();
  ASSERT_EQ(bytes.size(), 1701u);
  uint8_t* table = hiscore_entry(bytes.data(), 2, 1, 0);
  HISCORE e = read_hiscore(table);
  EXPECT_EQ(std::string(e.name, 11), std::string("Eve       \0", 11));
  EXPECT_EQ(e.score, 5000);
  EXPECT_EQ(e.blocks, 100);
  EXPECT_EQ(e.seconds, 75);
  EXPECT_EQ(e.board, 77);
  EXPECT_EQ(read_hiscore(table + 21).score, 0);
  EXPECT_EQ(exit_code([] { get_key(); }), 3) << "the table took the last Enter of the script";
}

// Another copy's table, written on the first timer tick while the name is being asked for.
std::vector<uint8_t> other_copy;
bool other_copy_due = false;
// Takes the place of timer on 1Ch and calls it first, so the clock keeps running. Clearing the
// flag makes the write happen once.
void timer_and_other_copy(pc::Regs& r) {
  timer(r);
  if (!other_copy_due) return;
  other_copy_due = false;
  std::ofstream("TAVO1316.SCO", std::ios::binary)
      .write(reinterpret_cast<const char*>(other_copy.data()),
             static_cast<long>(other_copy.size()));
}

TEST(ScoreUpdate, BetterTableWrittenMeanwhileDropsTheName) {
  Finished game;
  ASSERT_TRUE(game.ok_);
  // The file starts with nine scores of 10, so 5000 qualifies and the name is asked for. The other
  // copy holds nine scores of 9000, so once the file is read again 5000 no longer beats rank nine
  // and the entry is given up.
  HISCORE low = entry("LOW", 10);
  for (int r = 0; r < hiscore_entries; r++)
    write_hiscore(hiscore_entry(score_buffer, 2, 1, static_cast<int16_t>(r)), low);
  std::ofstream("TAVO1316.SCO", std::ios::binary)
      .write(reinterpret_cast<const char*>(score_buffer), score_file_size);
  other_copy.assign(score_buffer, score_buffer + score_file_size);
  for (int r = 0; r < hiscore_entries; r++)
    write_hiscore(hiscore_entry(other_copy.data(), 2, 1, static_cast<int16_t>(r)),
                  entry("HIGH", 9000));
  other_copy_due = true;
  pc::dos_set_vector(0x1C, timer_and_other_copy);

  Telling telling;
  update_hi_scores();
  EXPECT_TRUE(told.empty()) << "no entry, nothing told";
  EXPECT_FALSE(other_copy_due) << "the other copy came while the name was asked for";
  EXPECT_EQ(file(), other_copy) << "nothing written";
  EXPECT_EQ(get_key(), 0x0D) << "no table shown: the Enter meant for it is still to come";
  pc::dos_set_vector(0x1C, timer);
}

TEST(ScoreUpdate, FailedReadOrWriteEndsWithItsMessageAndKeepsTheFile) {
  struct Case {
    int fail_at;  // disk transfer: 1 the first read, 2 the read under the hold, 3 the write
    const char* message;
  };
  const Case cases[] = {
      {1, "\nERROR: Could not read high score file\n"},
      {2, "\nERROR: Could not read high score file\n"},
      {3, "\nERROR: Could not write high score file\n"},
  };
  // 41414141h is far above 5000, so only the zero at rank nine lets the game qualify and reach
  // transfers 2 and 3. The 49 extra bytes show that the file keeps its full length.
  std::vector<uint8_t> image(1750, 0x41);  // every score 41414141h, and 49 bytes more
  // but rank 9 of this table scores 0
  std::memset(hiscore_entry(image.data(), 2, 1, 8) + hiscore_score_at, 0, 4);
  for (const Case& c : cases) {
    Finished game;
    ASSERT_TRUE(game.ok_);
    std::ofstream("TAVO1316.SCO", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
    pc::dos_fail_io(c.fail_at);
    EXPECT_EQ(exit_code(update_hi_scores), 1) << c.fail_at;
    EXPECT_EQ(game.machine_.stdout_text(), c.message) << c.fail_at;
    EXPECT_EQ(file(), image) << c.fail_at;
    EXPECT_FALSE(pc::screen().graphics) << c.fail_at;
  }
}

// Under DOS 3.30 dos_error_handler does not answer Fail, so the failed read ends the program in
// the handler, with code 2 and a console message. The test above gets code 1 and a message on
// standard output instead.
TEST(ScoreUpdate, DeviceErrorUnderDos330EndsWithTheCriticalMessage) {
  pc::Config config;
  config.dos_major = 3;
  config.dos_minor = 30;
  Finished game(config);
  ASSERT_TRUE(game.ok_);
  long live = pc::heap_stats().live;
  pc::dos_fail_io(1);
  EXPECT_EQ(exit_code(update_hi_scores), 2);
  game.freed_ = true;
  EXPECT_EQ(game.machine_.console_text(), "\r\nDOS ERROR - Reboot System\r\n");
  EXPECT_EQ(game.machine_.stdout_text(), "");
  EXPECT_FALSE(pc::screen().graphics);
  EXPECT_LT(pc::heap_stats().live, live) << "boards and pictures released";
  EXPECT_EQ(pc::heap_stats().bad_frees, 0);
}

}  // namespace
