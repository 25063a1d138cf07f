// Kept recordings beside a score file: keeping one makes its table's recordings match the
// table as the score file says it is now.
#include "record/kept.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "pc/little_endian.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

const host::EntryMade anna{"ANNA      ", 500, 3, 40, 42, 16, 13, 2, 1};
const host::EntryMade bob{"BOB       ", 400, 7, 50, 43, 16, 13, 2, 1};
const host::EntryMade carl{"CARL      ", 300, 7, 50, 44, 16, 13, 2, 1};

// A score file whose table of anna's speed and level holds entries, rank 1 first; the
// other places hold zeros.
void write_scores(std::initializer_list<host::EntryMade> entries) {
  uint8_t file[1701] = {};
  int rank = 0;
  for (const host::EntryMade& e : entries) {
    uint8_t* p = file + (e.level * 3 + e.speed) * 189 + 21 * rank++;
    e.name.copy(reinterpret_cast<char*>(p), 10);
    pc::put_le32(p + 11, uint32_t(e.score));
    pc::put_le16(p + 15, uint16_t(e.blocks));
    pc::put_le16(p + 17, uint16_t(e.seconds));
    pc::put_le16(p + 19, uint16_t(e.board));
  }
  std::ofstream("TAVO1316.SCO", std::ios::binary).write(reinterpret_cast<char*>(file), 1701);
}

std::set<std::string> files() {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
  return names;
}

// The table was written with anna and bob: carl fell off, and dora too, whose recording a
// copy killed before its removal left. Keeping bob's leaves the recordings of anna and bob
// and nothing else of that table: the other tables' and other files stay.
TEST(Kept, KeepingMakesTheTablesRecordingsMatchTheTable) {
  test::TempDir dir("kept", true);
  host::EntryMade dora = carl, other_table = carl;
  dora.name = "DORA      ";
  other_table.speed = 0;
  write_scores({anna, bob});
  for (const host::EntryMade& e : {anna, carl, dora, other_table})
    std::ofstream(host::kept_name(e)) << "a recording\n";
  std::ofstream("TAVO1316-fast-normal-notes.txt") << "the player's\n";
  ASSERT_TRUE(host::keep_recording({bob, carl, {anna, bob}}, "bob's recording\n"));
  EXPECT_EQ(files(), (std::set<std::string>{"TAVO1316.SCO", host::kept_name(anna),
                                            host::kept_name(bob), host::kept_name(other_table),
                                            "TAVO1316-fast-normal-notes.txt"}));
  std::ifstream in(host::kept_name(bob));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "bob's recording\n");
}

// The table as the file says it is now, not as the note saw it: an entry that another
// copy wrote since keeps its recording.
TEST(Kept, TheTableIsReadAgainUnderTheHold) {
  test::TempDir dir("kept", true);
  write_scores({anna, carl, bob});
  std::ofstream(host::kept_name(carl)) << "carl's, written since\n";
  ASSERT_TRUE(host::keep_recording({bob, carl, {anna, bob}}, "bob's recording\n"));
  EXPECT_TRUE(fs::exists(host::kept_name(carl)));
  EXPECT_TRUE(fs::exists(host::kept_name(bob)));
}

}  // namespace
