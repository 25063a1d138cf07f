// Both stores through the one interface: SQLite always, PostgreSQL when TAVO_TEST_POSTGRES
// names a database (.ci/run starts one).
#include "records/store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "records/server.h"
#include "records/support.h"

namespace records {
namespace {

// An entry of a game of its own unless game is given.
Entry entry(const std::string& name, int32_t score, int speed = 0, int level = 0,
            std::string game = "") {
  Entry e;
  // Without a game, the key is the name and the score run together, so entry("X", 500) is a game
  // "X500". Speed and level do not go into it: two calls with the same name and score and no game
  // describe one and the same game.
  e.game = game.empty() ? name + std::to_string(score) : game;
  e.name = name;
  e.score = score;
  e.blocks = 12;
  e.seconds = 34;
  e.board = 42;
  e.cols = 16;
  e.rows = 13;
  e.speed = speed;
  e.level = level;
  return e;
}

class StoreTest : public testing::TestWithParam<const char*> {
 protected:
  // A skip in SetUp keeps the test body from running, so the bodies use store_ without a null
  // check. When the store exists but does not open, test_store has already recorded a failure,
  // which the skip does not hide.
  void SetUp() override {
    store_ = test_store(GetParam());
    if (!store_) GTEST_SKIP() << skip_reason(GetParam());
  }
  std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, KeepsEachTableBestFirstAndEqualScoresInOrderOfComing) {
  EXPECT_TRUE(store_->add("rec a", {entry("AAAAAAAAAA", 500)}).created());
  // One recording may bring entries for several tables. The 9999 is at speed 1, so it must not
  // turn up at the head of the speed 0 table.
  store_->add("rec b", {entry("BBBBBBBBBB", 900), entry("OTHER     ", 9999, 1)});
  store_->add("rec c", {entry("CCCCCCCCCC", 500)});
  store_->add("rec d", {entry("D big     ", 100, 0, 0)});

  // The key is columns, rows, speed, level, and the second argument is the most entries wanted.
  // The two scores of 500 came as A and then C and must stay in that order between 900 and 100.
  std::vector<Stored> slow = store_->table({16, 13, 0, 0}, 100);
  std::vector<std::string> names;
  for (const Stored& s : slow) names.push_back(s.entry.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"BBBBBBBBBB", "AAAAAAAAAA", "CCCCCCCCCC", "D big     "}));
  EXPECT_EQ(store_->table({16, 13, 0, 0}, 2).size(), 2u);
  ASSERT_EQ(store_->table({16, 13, 1, 0}, 100).size(), 1u);
  EXPECT_TRUE(store_->table({20, 13, 0, 0}, 100).empty());

  const Stored& best = slow[0];
  EXPECT_EQ(best.entry.blocks, 12);
  EXPECT_EQ(best.entry.seconds, 34);
  EXPECT_EQ(best.entry.board, 42);
  EXPECT_EQ(best.came.size(), 20u) << best.came;
  EXPECT_EQ(store_->recording(best.id), "rec b");
  EXPECT_EQ(store_->recording(best.id + 1000), std::nullopt);
  EXPECT_EQ(store_->entry(best.id)->entry.name, "BBBBBBBBBB");
  EXPECT_EQ(store_->entry(best.id + 1000), std::nullopt);

  // The five entries differ in speed alone, which makes two tables: four entries at speed 0,
  // listed first, and OTHER at speed 1.
  std::vector<Table> tables = store_->tables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].speed, 0);
  EXPECT_EQ(tables[0].entries, 4);
  EXPECT_EQ(store_->check(), "");
}

TEST_P(StoreTest, StoresTheSameRecordingOnce) {
  EXPECT_EQ(store_->find("same"), std::nullopt);
  Added first = store_->add("same", {entry("ONCE      ", 77)});
  ASSERT_TRUE(first.created());
  // Adding the same bytes again is no error: it answers with the entry stored the first time,
  // under its old id, and before set.
  Added again = store_->add("same", {entry("ONCE      ", 77)});
  EXPECT_TRUE(again.before);
  EXPECT_FALSE(again.created());
  ASSERT_EQ(again.entries.size(), 1u);
  EXPECT_EQ(again.entries[0].id, first.entries[0].id);
  auto found = store_->find("same");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].id, first.entries[0].id);
  EXPECT_EQ(store_->table({16, 13, 0, 0}, 100).size(), 1u);
}

TEST_P(StoreTest, ListsAGameOnceAndStoresOnlyTheNewGamesOfARun) {
  Added first = store_->add("kept", {entry("ALICE     ", 500, 0, 0, "game 1")});
  ASSERT_TRUE(first.created());
  // Another recording of the game, under another name: nothing stored.
  Added copy = store_->add("relabelled", {entry("MALLORY   ", 500, 0, 0, "game 1")});
  // These bytes were never stored, so before is false; their only game is listed already, so
  // created() is false too. The entry that comes back is the old one, with its old name.
  EXPECT_FALSE(copy.before);
  EXPECT_FALSE(copy.created());
  ASSERT_EQ(copy.entries.size(), 1u);
  EXPECT_TRUE(copy.entries[0].listed);
  EXPECT_EQ(copy.entries[0].id, first.entries[0].id);
  EXPECT_EQ(copy.entries[0].entry.name, "ALICE     ");
  // A recording that brings no new game is not kept, so it cannot be found afterwards either.
  EXPECT_EQ(store_->find("relabelled"), std::nullopt);

  // The whole run: the game listed, and one more.
  Added whole = store_->add("whole", {entry("ALICE     ", 500, 0, 0, "game 1"),
                                      entry("ALICE     ", 700, 0, 0, "game 2")});
  ASSERT_TRUE(whole.created());
  ASSERT_EQ(whole.entries.size(), 2u);
  // Entries come back in the order they were given: the first points at the entry of game 1 stored
  // earlier, the second is new and belongs to this recording.
  EXPECT_TRUE(whole.entries[0].listed);
  EXPECT_EQ(whole.entries[0].id, first.entries[0].id);
  EXPECT_FALSE(whole.entries[1].listed);
  EXPECT_EQ(store_->recording(whole.entries[1].id), "whole");
  EXPECT_EQ(store_->table({16, 13, 0, 0}, 100).size(), 2u);
  // Two games were sent, but find gives only the entry that was stored with this recording.
  EXPECT_EQ(store_->find("whole")->size(), 1u);
  EXPECT_EQ(store_->check(), "");
}

TEST_P(StoreTest, KeepsRecordingsByteForByte) {
  // The length is given because a string made from the pointer alone would end at the first zero
  // byte, after "a". The 12 bytes are the eleven written here and the literal's closing zero, so
  // there is a zero at the end as well.
  std::string bytes("a\0b\xff\n\r\x80 end", 12);
  Added stored = store_->add(bytes, {entry("BYTES     ", 1)});
  EXPECT_EQ(store_->recording(stored.entries[0].id), bytes);
}

TEST_P(StoreTest, StoresOnceWhenTheSameRecordingOrGameComesFromManyAtOnce) {
  std::vector<std::thread> senders;
  std::atomic<int> same_recording{0}, same_game{0};
  for (int i = 0; i < 8; ++i)
    senders.emplace_back([&, i] {
      // Each thread sends three recordings: one that is the same for all, one with bytes of its
      // own but the common game "GAME      6", and one with both bytes and game of its own. The
      // number i is captured by value because the loop goes on changing it.
      std::string own = "own " + std::to_string(i);
      if (store_->add("race", {entry("RACE      ", 5)}).created()) ++same_recording;
      if (store_->add(own + " copy", {entry("GAME      ", 6)}).created()) ++same_game;
      store_->add(own, {entry("OWN       ", 7, 0, 0, own)});
    });
  // The counters and the table are final only after the joins, and a std::thread destroyed while
  // still joinable would end the program.
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(same_recording, 1);
  EXPECT_EQ(same_game, 1);
  // One RACE, one GAME and eight OWN entries make ten.
  EXPECT_EQ(store_->table({16, 13, 0, 0}, 100).size(), 10u);
}

// The third argument names each instance after its store, so a failure shows which of the two it
// was on.
INSTANTIATE_TEST_SUITE_P(Both, StoreTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

TEST(SqliteStore, RefusesAFileThatIsNoDatabase) {
  std::string file = temp_path("garbage.db");
  FILE* f = std::fopen(file.c_str(), "wb");
  // The file exists and can be read, so the refusal has to come from its content, and the error
  // must name the file.
  std::fputs("this is not a database, only some text that fills a page or so.....", f);
  std::fclose(f);
  std::string error;
  EXPECT_EQ(open_store(file, &error), nullptr);
  EXPECT_NE(error.find("garbage.db"), std::string::npos) << error;
}

}  // namespace
}  // namespace records

namespace records {
namespace {

TEST(Ranks, EqualScoresShareARank) {
  std::vector<Stored> listed;
  for (int32_t score : {900, 500, 500, 100, 100, 100, 50}) {
    listed.emplace_back();
    listed.back().entry = entry("X", score);
  }
  // A rank is one more than the number of better scores. The three entries of 100 have three above
  // them and share rank 4; the 50 has six above it and gets 7.
  EXPECT_EQ(ranks(listed), (std::vector<int>{1, 2, 2, 4, 4, 4, 7}));
  EXPECT_TRUE(ranks({}).empty());
}

TEST(RulesOf, ReadsTheRulesVersionOfTheHeader) {
  EXPECT_EQ(rules_of("tavo-recording 2\nrules 1\ncard svga\n"), 1);
  EXPECT_EQ(rules_of("tavo-recording 2\nrules 7\n"), 7);
  // A header without a rules line counts as version 0.
  EXPECT_EQ(rules_of("tavo-recording 1\ncard svga\n"), 0);
}

TEST(EntryFault, TakesOnlyWhatTheGameCanMake) {
  // Each refused row breaks one thing only. The name with the tab is ten characters long like the
  // accepted ones, so it is the tab that fails it; '{' comes directly after 'z' and marks the end
  // of the range; speed 3 is one past the accepted 2.
  const struct {
    const char* name;
    int speed, level, cols;
    bool listed;
  } cases[] = {
      {"ALICE     ", 0, 0, 16, true},   {"z <>&\"' ~x", 2, 2, 16, false},  // '~' is past 'z'
      {"z <>&\"' {x", 2, 2, 16, false}, {"z <>&\"' zx", 2, 2, 16, true},
      {"SHORT", 0, 0, 16, false},       {"ALICE     ", 3, 0, 16, false},
      {"ALICE     ", 0, -1, 16, false}, {"ALICE     ", 0, 0, 0, false},
      {"TAB\there  ", 0, 0, 16, false},
  };
  for (const auto& c : cases) {
    Entry e;
    e.name = c.name;
    e.speed = c.speed;
    e.level = c.level;
    e.cols = c.cols;
    e.rows = 13;
    EXPECT_EQ(entry_fault(e).empty(), c.listed) << c.name << " " << entry_fault(e);
  }
}

}  // namespace
}  // namespace records
