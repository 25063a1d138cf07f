// The parts of the recording format: the compact form of a record gives back every field of
// its kind, at the ends of its range too; a run of safe points comes back as it went in.
#include "record/recording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using host::Record;

// Puts host records through their compact byte form and back, and tick counts through SafePointRun
// and back, and expects to get the same values. A test builds a record here, fills in the fields
// of its kind and encodes it behind the others in one buffer. Decoding walks that buffer with a
// single position, and expect_same compares each result with its original. The run tests add ticks
// one safe point at a time, collect the finished runs, and then take the ticks out again.
Record record(Record::Kind kind, int line) {
  Record r;
  r.kind = kind;
  r.line = line;
  return r;
}

// Every field, compared; those a kind does not have stay at their defaults.
void expect_same(const Record& got, const Record& want) {
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.line, want.line);
  // Compared as one vector, so a failure shows all four numbers together.
  EXPECT_EQ(
      std::vector<uint64_t>({got.run.cells, got.run.cell_idle, got.run.cell_ticks, got.run.idle}),
      std::vector<uint64_t>(
          {want.run.cells, want.run.cell_idle, want.run.cell_ticks, want.run.idle}));
  EXPECT_EQ(got.ticks, want.ticks);
  EXPECT_EQ(got.scan_codes, want.scan_codes);
  // The loop below indexes both lists, so their sizes must agree first. ASSERT leaves only this
  // function; the calling test goes on with the next record.
  ASSERT_EQ(got.mouse_events.size(), want.mouse_events.size());
  for (size_t i = 0; i < want.mouse_events.size(); ++i) {
    const pc::MouseEvent &g = got.mouse_events[i], &w = want.mouse_events[i];
    EXPECT_EQ(std::vector<int>({g.motion, g.dx, g.dy, g.mask, g.x, g.y}),
              std::vector<int>({w.motion, w.dx, w.dy, w.mask, w.x, w.y}));
  }
  EXPECT_EQ(got.console_key, want.console_key);
  EXPECT_EQ(got.time_of_day, want.time_of_day);
  const host::FileRecord &f = got.file, &wf = want.file;
  EXPECT_EQ(f.op, wf.op);
  EXPECT_EQ(f.name, wf.name);
  EXPECT_EQ(f.handle, wf.handle);
  EXPECT_EQ(f.size, wf.size);
  EXPECT_EQ(f.result.value, wf.result.value);
  EXPECT_EQ(f.result.device_error, wf.result.device_error);
  EXPECT_EQ(f.data, wf.data);
  EXPECT_EQ(f.data_hash, wf.data_hash);
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.status, want.status);
  const host::GameEnd &g = got.game_end, &w = want.game_end;
  EXPECT_EQ(
      std::vector<int64_t>({g.result, g.score, g.blocks, g.seconds, g.board, g.level, g.speed}),
      std::vector<int64_t>({w.result, w.score, w.blocks, w.seconds, w.board, w.level, w.speed}));
  EXPECT_EQ(got.screen_hash, want.screen_hash);
}

TEST(CompactRecords, EveryFieldOfItsKindComesBackAtTheEndsOfItsRange) {
  std::vector<Record> records;
  records.push_back(record(Record::idle, 1));
  records.back().run.idle = UINT64_MAX;
  records.push_back(record(Record::cells, 2));
  records.back().run.cells = 1;
  // A cell is its idle safe points and one more that has ticks, so this single cell makes exactly
  // UINT64_MAX safe points.
  records.back().run.cell_idle = UINT64_MAX - 1;
  records.back().run.cell_ticks = UINT32_MAX;
  records.push_back(record(Record::input, 3));
  records.back().ticks = UINT32_MAX;
  records.back().scan_codes = {0x00, 0xE0, 0xFF};
  // Covers a movement, a button change and a placed event. Only the placed one has a position, so
  // x and y stay 0 in the others.
  records.back().mouse_events = {{true, INT16_MIN, INT16_MAX, 0x01},
                                 {false, 0, 0, 0x1E},
                                 {false, 0, 0, pc::mouse_placed | 0x02, INT16_MIN, INT16_MAX}};
  // Both kinds hold signed values, where -1 is the one most easily confused with a large unsigned
  // number.
  for (int32_t v : {-1, INT32_MIN, INT32_MAX}) {
    records.push_back(record(Record::host_exit, 4));
    records.back().status = v;
    records.push_back(record(Record::console, 4));
    records.back().console_key = v;
  }
  records.push_back(record(Record::clock, 5));
  records.back().time_of_day = UINT32_MAX;
  // The value and the error flag must come back separately: -1 appears with and without a device
  // error, and 0 appears with one.
  for (pc::FileResult result : {pc::FileResult{-1, true}, pc::FileResult{-1, false},
                                pc::FileResult{0, true}, pc::FileResult{INT32_MAX, false}}) {
    records.push_back(record(Record::file_service, 6));
    host::FileRecord& f = records.back().file;
    f.op = pc::FileOp::read;
    f.handle = -1;
    f.size = UINT32_MAX;
    f.result = result;
    f.data = {0, 1, 2};
    f.data_hash = UINT64_MAX;
  }
  records.push_back(record(Record::file_service, 7));
  records.back().file.op = pc::FileOp::remove;
  // The length is given because the name contains a zero byte, at which a plain literal would end.
  records.back().file.name = std::string("A\0\xff", 3);
  records.back().file.handle = INT32_MAX;
  records.push_back(record(Record::output, 8));
  records.back().text = std::string("\0\n", 2);
  records.push_back(record(Record::game, 9));
  records.back().game_end = {INT32_MIN, INT32_MAX, INT16_MIN, INT16_MAX, -1, 0, 1};
  records.back().screen_hash = UINT64_MAX;

  std::vector<uint8_t> encoded;
  for (const Record& r : records) host::encode_record(r, &encoded);
  size_t pos = 0;
  // One record receives every decoding, so a field left over from the previous one would show up
  // as a difference.
  Record got;
  for (const Record& want : records) {
    SCOPED_TRACE(want.line);
    // Stops the test on failure, since the position would no longer be at the start of a record.
    ASSERT_TRUE(host::decode_record(encoded, &pos, &got));
    expect_same(got, want);
  }
  EXPECT_FALSE(host::decode_record(encoded, &pos, &got)) << "the end";

  // A safe point that delivers nothing, as most records are: a few bytes.
  Record idle = record(Record::idle, 1000000);
  idle.run.idle = 1;
  std::vector<uint8_t> small;
  host::encode_record(idle, &small);
  // The bound holds even with a line number of a million.
  EXPECT_LE(small.size(), 6u);
}

// The ticks that each safe point delivers, added to runs as the recorder does (each
// finished run written), then taken from those runs as the player does.
TEST(SafePointRuns, TheRecordedSafePointsComeBackInOrder) {
  const std::vector<std::vector<uint64_t>> cases = {
      {0},
      {1},
      {0, 0, 1, 0, 0, 1, 0, 0, 1},
      {0, 1, 0, 1, 0, 0, 1, 1, 1, 0},
      {3, 3, 4, 0, 4, 0, 4, 0, 0, 0},
      {UINT32_MAX, UINT32_MAX, 0},
  };
  for (const auto& points : cases) {
    // The last element is the run still open; those before it are finished.
    std::vector<host::SafePointRun> runs(1);
    std::string text;
    for (uint64_t ticks : points) {
      // add returns the run that this safe point ended, or an empty one while the open run can
      // still take it.
      host::SafePointRun done = runs.back().add(ticks);
      if (!done.empty()) {
        text += done.lines();
        // Goes in before the last element, so the open run stays at the back and the order of the
        // safe points is kept.
        runs.insert(runs.end() - 1, done);
      }
    }
    text += runs.back().lines();
    SCOPED_TRACE(text);
    std::vector<uint64_t> taken;
    // Takes from a copy, as take uses the run up.
    for (host::SafePointRun run : runs)
      while (!run.empty()) taken.push_back(run.take());
    EXPECT_EQ(taken, points);
  }
  // Written as few lines as the run takes.
  host::SafePointRun run;
  // Two idle safe points and one with a tick, three times over, make 3 cells; the two idle ones
  // left at the end are written as p 2.
  for (uint64_t ticks : {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}) EXPECT_TRUE(run.add(ticks).empty());
  EXPECT_EQ(run.lines(), "r 3 2 1\np 2\n");
  // The 2 does not fit cells of 1 tick. The three finished cells are handed back, and the two idle
  // safe points left over begin the new cell, which becomes r 1 2 2.
  EXPECT_EQ(run.add(2).lines(), "r 3 2 1\n") << "other cells end the run's";
  EXPECT_EQ(run.lines(), "r 1 2 2\n");
}

}  // namespace
