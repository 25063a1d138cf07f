// The compact form of a recording's records: every field comes back as it went in, at the
// ends of its range too, and a record takes a few bytes.
#include "record/recording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

host::Record record(host::Record::Kind kind, int line) {
  host::Record r;
  r.kind = kind;
  r.line = line;
  return r;
}

TEST(CompactRecords, EveryFieldComesBackAtTheEndsOfItsRange) {
  std::vector<host::Record> records;
  records.push_back(record(host::Record::idle, 1));
  records.back().a = UINT64_MAX;
  records.push_back(record(host::Record::ticks, 2));
  records.back().a = 1;
  records.back().b = UINT64_MAX - 1;
  records.back().c = UINT32_MAX;
  records.push_back(record(host::Record::input, 3));
  records.back().a = 0;
  records.back().scan_codes = {0x00, 0xE0, 0xFF};
  records.back().mouse_events = {{true, INT16_MIN, INT16_MAX, 0x01},
                                 {false, 0, 0, 0x1E},
                                 {false, 0, 0, pc::mouse_placed | 0x02, INT16_MIN, INT16_MAX}};
  for (int64_t v : {int64_t(-1), int64_t(INT32_MIN), int64_t(INT32_MAX), INT64_MAX, INT64_MIN}) {
    records.push_back(record(host::Record::host_exit, 4));
    records.back().value = v;
  }
  for (pc::FileResult result : {pc::FileResult{-1, true}, pc::FileResult{-1, false},
                                pc::FileResult{0, true}, pc::FileResult{INT32_MAX, false}}) {
    records.push_back(record(host::Record::file, 5));
    host::Record& f = records.back();
    f.op = pc::FileOp::read;
    f.handle = -1;
    f.size = UINT32_MAX;
    f.result = result;
    f.data = {0, 1, 2};
    f.hash = UINT64_MAX;
  }
  records.push_back(record(host::Record::file, 6));
  records.back().op = pc::FileOp::remove;
  records.back().text = std::string("A\0\xff", 3);
  records.back().handle = INT32_MAX;
  records.push_back(record(host::Record::game, 7));
  records.back().game_end = {INT32_MIN, INT32_MAX, INT16_MIN, INT16_MAX, -1, 0, 1};
  records.back().hash = 1;

  std::vector<uint8_t> encoded;
  for (const host::Record& r : records) host::encode_record(r, &encoded);
  size_t pos = 0;
  host::Record got;
  for (const host::Record& want : records) {
    ASSERT_TRUE(host::decode_record(encoded, &pos, &got));
    SCOPED_TRACE(want.line);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.line, want.line);
    EXPECT_EQ(got.a, want.a);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.c, want.c);
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.op, want.op);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.handle, want.handle);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.result.value, want.result.value);
    EXPECT_EQ(got.result.device_error, want.result.device_error);
    EXPECT_EQ(got.scan_codes, want.scan_codes);
    ASSERT_EQ(got.mouse_events.size(), want.mouse_events.size());
    for (size_t i = 0; i < want.mouse_events.size(); ++i) {
      EXPECT_EQ(got.mouse_events[i].motion, want.mouse_events[i].motion);
      EXPECT_EQ(got.mouse_events[i].dx, want.mouse_events[i].dx);
      EXPECT_EQ(got.mouse_events[i].dy, want.mouse_events[i].dy);
      EXPECT_EQ(got.mouse_events[i].mask, want.mouse_events[i].mask);
      EXPECT_EQ(got.mouse_events[i].x, want.mouse_events[i].x);
      EXPECT_EQ(got.mouse_events[i].y, want.mouse_events[i].y);
    }
    EXPECT_EQ(got.data, want.data);
    EXPECT_EQ(got.hash, want.hash);
    const host::GameEnd &g = got.game_end, &w = want.game_end;
    EXPECT_EQ(
        std::vector<int64_t>({g.result, g.score, g.blocks, g.seconds, g.board, g.level, g.speed}),
        std::vector<int64_t>({w.result, w.score, w.blocks, w.seconds, w.board, w.level, w.speed}));
  }
  EXPECT_FALSE(host::decode_record(encoded, &pos, &got)) << "the end";

  // A safe point that delivers nothing, as most records are: a few bytes.
  host::Record idle = record(host::Record::idle, 1000000);
  idle.a = 1;
  std::vector<uint8_t> small;
  host::encode_record(idle, &small);
  EXPECT_LE(small.size(), 6u);
}

}  // namespace
