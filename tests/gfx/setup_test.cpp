/*
 * Checks how the graphics library comes up, picks a mode and goes down again on simulated cards. A
 * typical test boots a card configuration, calls gfx_init_system, selects a mode by its list
 * number, and compares the library's globals with what the pc side reports: video memory, the VESA
 * info block, the palette and the heap counters. Row addressing runs through many of the tests: a
 * row is a window position in gfx_block_list plus a byte offset in gfx_offset_list, and the window
 * must stand at that position before the offset is used.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"

namespace {

using gfxtest::config_for;
using gfxtest::GfxTest;

struct Listed {
  uint16_t adapter_mode;
  int width, height;
  // Lets EXPECT_EQ compare whole lists, so order and length are checked along with the entries.
  bool operator==(const Listed&) const = default;
};

// Walks the numbers from 0 until gfx_query_mode returns null, so a gap in the numbering would cut
// the list short. The node is used unchecked: gfx_find_mode must know each number that
// gfx_query_mode answers.
std::vector<Listed> listed_modes() {
  std::vector<Listed> list;
  for (int16_t n = 0; GFX_MODE* m = gfx_query_mode(n); n++) {
    GFX_MODE_NODE* node = gfx_find_mode(n);
    list.push_back({node->adapter_mode, m->width, m->height});
  }
  return list;
}

// A baseline mode that the library accepts, with 4 KB granularity, 64 KB windows and a pitch equal
// to the width. Tests change a field or two of it, so a refusal can be traced to that change. The
// initialiser is positional and must follow the field order of pc::VesaMode.
pc::VesaMode packed_mode(uint16_t number, uint16_t width, uint16_t height) {
  return {number, 0x1B, 0x07, 0x07, 4, 64, 0xA000, 0xB000, width, width, height, 1, 8, 4};
}

using GfxSetup = GfxTest;

TEST_F(GfxSetup, EveryCardListsItsAcceptedModesInOrder) {
  const Listed vga{0x13, 320, 200};
  const std::vector<Listed> svga = {vga,
                                    {0x100, 640, 400},
                                    {0x101, 640, 480},
                                    {0x103, 800, 600},
                                    {0x105, 1024, 768},
                                    {0x107, 1280, 1024},
                                    {0x120, 1600, 1200}};
  const std::pair<pc::Card, std::vector<Listed>> cases[] = {
      {pc::Card::svga, svga},
      {pc::Card::no_vesa, {vga}},
      {pc::Card::gran64k, {vga}},
      {pc::Card::window_a_only, {vga}},
  };
  // Mode 0 is listed on all four cards. On gran64k and window_a_only gfx_vesa_present is set
  // although no VESA mode is listed, so the flag alone does not promise a mode 1.
  for (const auto& [card, want] : cases) {
    SCOPED_TRACE(int(card));
    boot(config_for(card));
    ASSERT_EQ(gfx_init_system(), 1);
    EXPECT_EQ(listed_modes(), want);
    EXPECT_EQ(gfx_mode_count, int16_t(want.size()));
    EXPECT_EQ(gfx_vesa_present, card != pc::Card::no_vesa);
  }
}

TEST_F(GfxSetup, AcceptanceTestRefusesEachFaultAndNumbersTheRest) {
  pc::Config config;
  // Without the default modes, the list holds just mode 0 and whatever is added below.
  config.card.modes.clear();
  auto add = [&](uint16_t number, auto change) {
    pc::VesaMode m = packed_mode(number, 640, 480);
    change(m);
    config.card.modes.push_back(m);
  };
  auto keep = [](pc::VesaMode&) {};
  add(0x200, keep);
  add(0x201, [](pc::VesaMode& m) { m.attributes = 0x1A; });  // not supported
  add(0x202, [](pc::VesaMode& m) { m.attributes = 0x13; });  // text
  add(0x203, [](pc::VesaMode& m) { m.bpp = 16; });
  add(0x204, [](pc::VesaMode& m) { m.memory_model = 3; });
  add(0x205, [](pc::VesaMode& m) { m.planes = 4; });
  add(0x206, [](pc::VesaMode& m) { m.win_b_attr = 0; });                          // window A only
  // Both windows exist and can be read, but neither has the write bit 0x04.
  add(0x207, [](pc::VesaMode& m) { m.win_a_attr = 0x03, m.win_b_attr = 0x03; });  // no writer
  add(0x208, [](pc::VesaMode& m) { m.granularity_kb = 64; });
  add(0x209, [](pc::VesaMode& m) { m.granularity_kb = 0; });
  // A row may begin almost one granule into its window and must still end within 64 KB, so
  // granularity and pitch are judged together; a sum of exactly 64 KB is already refused.
  add(0x20A, [](pc::VesaMode& m) { m.granularity_kb = 60, m.pitch = 4096; });     // 60K+4K = 64K
  // Accepted because one window reads and the other writes, even though neither does both.
  add(0x20B, [](pc::VesaMode& m) { m.win_a_attr = 0x05, m.win_b_attr = 0x03; });  // B reads
  add(0x20C, [](pc::VesaMode& m) { m.attributes = 0xFF; });
  boot(config);
  ASSERT_EQ(gfx_init_system(), 1);
  // Refused modes use up no number: 0x200 becomes mode 1, 0x20B mode 2 and 0x20C mode 3.
  const std::vector<Listed> want = {
      {0x13, 320, 200}, {0x200, 640, 480}, {0x20B, 640, 480}, {0x20C, 640, 480}};
  EXPECT_EQ(listed_modes(), want);
}

TEST_F(GfxSetup, NoVgaColourDisplayMeansNoSystem) {
  boot(config_for(pc::Card::no_vga));
  // Taken after boot, so the comparison at the end covers only what the failed init allocated.
  const long live = pc::heap_stats().live;
  EXPECT_EQ(gfx_init_system(), 0);
  EXPECT_EQ(gfx_init_done, 0);
  EXPECT_EQ(gfx_query_mode(0), nullptr);
  EXPECT_EQ(pc::heap_stats().live, live);
}

TEST_F(GfxSetup, RowLayoutOf640x480With4KGranularity) {
  start(640, 480);
  // Blocks count 4 KB steps and offsets count bytes. Row 101 starts at 64640 and ends at 65280,
  // inside the first 64 KB. Row 102 would run from 65280 to 65920, so the window moves to the last
  // step at or before its start: 65280 / 4096 = 15, leaving 65280 - 61440 = 3840.
  const struct {
    int y;
    uint16_t block, offset;
  } rows[] = {{0, 0, 0},       {1, 0, 640},     {101, 0, 64640}, {102, 15, 3840}, {197, 15, 64640},
              {198, 30, 3840}, {294, 45, 3840}, {390, 60, 3840}, {479, 60, 60800}};
  for (const auto& r : rows) {
    EXPECT_EQ(gfx_block_list[r.y], r.block) << "row " << r.y;
    EXPECT_EQ(gfx_offset_list[r.y], r.offset) << "row " << r.y;
  }
}

TEST_F(GfxSetup, StandardModeRowsAndWindows) {
  boot();
  ASSERT_EQ(gfx_init_system(), 1);
  GFX_MODE* m = gfx_use_mode(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, gfx_query_mode(0));
  const GFX_MODE want{0, 0, 319, 320, 0, 199, 200, 320, 800, 960};
  // Compared as raw bytes, so a difference in any field fails the test.
  EXPECT_EQ(std::memcmp(&gfx_mode, &want, sizeof want), 0);
  // 200 rows of 320 bytes take 64000 bytes, which fit one 64 KB window, so no row needs another
  // position.
  for (int y = 0; y < 200; y++) {
    ASSERT_EQ(gfx_block_list[y], 0);
    ASSERT_EQ(gfx_offset_list[y], y * 320);
  }
  EXPECT_EQ(gfx_rd_win_seg, pc::real_ptr(0xA000, 0));
  EXPECT_EQ(gfx_wr_win_seg, pc::real_ptr(0xA000, 0));
  const pc::Screen s = pc::screen();
  EXPECT_TRUE(s.graphics);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 200);
}

// Every row of every accepted mode lies whole in the window at its position, the
// positions never decrease, and position and offset name the row's start in memory.
TEST_F(GfxSetup, EveryRowOfEveryModeFitsItsWindow) {
  for (pc::Card card : {pc::Card::svga, pc::Card::no_vesa}) {
    boot(config_for(card));
    ASSERT_EQ(gfx_init_system(), 1);
    for (int16_t n = 0; gfx_query_mode(n); n++) {
      SCOPED_TRACE(n);
      GFX_MODE* m = gfx_use_mode(n);
      ASSERT_NE(m, nullptr);
      uint8_t info[256] = {};
      // Mode 0 has no VESA info block to ask, so it is treated as a single 64 KB window at
      // position 0.
      uint32_t granularity = 65536, window = 65536;
      if (n > 0) {
        ASSERT_EQ(pc::vbe_mode_info(gfx_find_mode(n)->adapter_mode, info), pc::vbe_ok);
        // The info block holds the granularity at byte 4 and the window size at byte 6, both as
        // little-endian words in KB.
        granularity = uint32_t(info[4] | info[5] << 8) * 1024;
        window = uint32_t(info[6] | info[7] << 8) * 1024;
      }
      for (uint32_t y = 0; y < m->height; y++) {
        ASSERT_LE(uint32_t(gfx_offset_list[y]) + m->bytes_per_line, window) << "row " << y;
        // Position and offset together must give the linear address, with the rows packed one
        // after another.
        ASSERT_EQ(gfx_block_list[y] * granularity + gfx_offset_list[y], y * m->bytes_per_line);
        if (y > 0) {
          ASSERT_GE(gfx_block_list[y], gfx_block_list[y - 1]);
        }
      }
    }
    gfx_shutdown();
  }
}

TEST_F(GfxSetup, InitTwiceEnumeratesOnceAndShutdownTwiceIsHarmless) {
  boot();
  const long before = pc::heap_stats().live;
  ASSERT_EQ(gfx_init_system(), 1);
  const std::vector<Listed> first = listed_modes();
  const long allocations = pc::heap_stats().allocations;
  EXPECT_EQ(gfx_init_system(), 1);
  // The running total of allocations is compared, not the live count, so rebuilding the list and
  // freeing the old one would still show.
  EXPECT_EQ(pc::heap_stats().allocations, allocations);
  EXPECT_EQ(listed_modes(), first);
  // Selecting a mode allocates row lists, which gives the shutdown below more than the mode list
  // to release.
  ASSERT_NE(gfx_use_mode(2), nullptr);
  ASSERT_NE(gfx_use_font(0), nullptr);
  gfx_shutdown();
  // The second call must not release the same blocks again; bad_frees would count it.
  gfx_shutdown();
  EXPECT_EQ(gfx_init_done, 0);
  EXPECT_EQ(gfx_query_mode(0), nullptr);
  EXPECT_EQ(pc::heap_stats().live, before);
  EXPECT_EQ(pc::heap_stats().bad_frees, 0);
  ASSERT_EQ(gfx_init_system(), 1);
  EXPECT_EQ(listed_modes(), first);
}

// Loads all 256 palette entries. Port 0x3C8 sets the first index, and the DAC moves to the next
// entry after each three bytes written to 0x3C9, so the order of writes matters. Components are 6
// bits wide, 0 to 63.
void load_dac(const uint8_t* rgb6) {
  pc::outp(0x3C8, 0);
  for (int i = 0; i < 768; i++) pc::outp(0x3C9, rgb6[i]);
}

TEST_F(GfxSetup, ShutdownRestoresTheSavedModeAndPalette) {
  for (pc::Card card : {pc::Card::svga, pc::Card::no_vesa}) {
    SCOPED_TRACE(int(card));
    boot(config_for(card));
    uint8_t old[768];
    // Stays within 6 bits, and any 64 consecutive bytes all differ because 7 and 64 share no
    // factor, so a palette restored with a shift would not match. Byte 10 is 70 % 64 = 6.
    for (int i = 0; i < 768; i++) old[i] = uint8_t(i * 7 % 64);
    load_dac(old);
    const uint8_t old_mode = pc::bios_video_mode();
    ASSERT_EQ(gfx_init_system(), 1);
    // Without VESA only mode 0 exists; on the svga card mode 4 is 1024 x 768.
    ASSERT_NE(gfx_use_mode(card == pc::Card::svga ? 4 : 0), nullptr);
    PALETTE white;
    for (COLOR& c : white) c = {255, 255, 255};
    gfx_set_palette(white);
    gfx_shutdown();
    uint8_t now[768];
    pc::dac_read_all(now);
    EXPECT_EQ(std::memcmp(now, old, 768), 0);
    EXPECT_FALSE(pc::screen().graphics);
    EXPECT_EQ(pc::bios_video_mode(), old_mode);
  }
}

TEST_F(GfxSetup, UnknownModeChangesNothing) {
  start(640, 480);
  uint16_t* blocks = gfx_block_list;
  uint16_t* offsets = gfx_offset_list;
  const GFX_MODE mode = gfx_mode;
  const uint32_t generation = pc::mode_generation();
  // The full SVGA list ends at number 6, so 7 is the first number past it.
  EXPECT_EQ(gfx_use_mode(7), nullptr);
  EXPECT_EQ(gfx_use_mode(-1), nullptr);
  EXPECT_EQ(gfx_block_list, blocks);
  EXPECT_EQ(gfx_offset_list, offsets);
  EXPECT_EQ(std::memcmp(&gfx_mode, &mode, sizeof mode), 0);
  // An unchanged generation shows that no mode set reached the card, not merely that the old mode
  // was put back.
  EXPECT_EQ(pc::mode_generation(), generation);
}

TEST_F(GfxSetup, NotInitialisedAnswersNothing) {
  boot();
  EXPECT_EQ(gfx_query_mode(0), nullptr);
  EXPECT_EQ(gfx_use_mode(0), nullptr);
  // Shutdown without a preceding init must leave the text screen as it is.
  gfx_shutdown();
  EXPECT_EQ(pc::screen().graphics, false);
}

TEST_F(GfxSetup, WindowsStayPutInTheStandardMode) {
  boot(config_for(pc::Card::no_vesa));
  ASSERT_EQ(gfx_init_system(), 1);
  EXPECT_EQ(gfx_query_mode(1), nullptr);
  ASSERT_NE(gfx_use_mode(0), nullptr);
  const uint16_t rd = gfx_rd_blk_num, wr = gfx_wr_blk_num;
  // Requests are made relative to the current numbers so that they differ from them; with no VESA
  // windows to move, the recorded positions must stay true.
  gfx_set_rd_blk_num(uint16_t(rd + 3));
  gfx_set_wr_blk_num(uint16_t(wr + 5));
  EXPECT_EQ(gfx_rd_blk_num, rd);
  EXPECT_EQ(gfx_wr_blk_num, wr);
}

// Reads go through one window and writes through the other, placed independently.
TEST_F(GfxSetup, ReadAndWriteWindowsMoveIndependently) {
  start(1024, 768);
  // 16 steps of 4096 bytes are 65536, the start of row 64 in 1024-byte rows.
  gfx_set_wr_blk_num(16);  // 64 KB in
  gfx_wr_win_seg[5] = 77;
  gfx_set_rd_blk_num(0);
  EXPECT_EQ(gfx_rd_blk_num, 0);
  EXPECT_EQ(gfx_wr_blk_num, 16);
  EXPECT_EQ(vram(5, 64), 77);  // byte 65541 of 1024-byte rows
  // The read window still stands at the start of memory, so the same offset reaches a different
  // byte.
  EXPECT_NE(gfx_rd_win_seg[5], 77);
  gfx_set_rd_blk_num(16);
  EXPECT_EQ(gfx_rd_win_seg[5], 77);
}

// The windows' addresses are taken after each move: a row written with the write window at
// a wrong position lands in another row, and at one position both windows reach one byte.
TEST_F(GfxSetup, WindowAddressesFollowTheirPositions) {
  start(1024, 768);
  // Row 63 ends exactly at 65536 and still fits the first window; row 64 starts there and needs
  // position 65536 / 4096 = 16 with offset 0.
  ASSERT_EQ(gfx_block_list[64], 16);
  ASSERT_EQ(gfx_offset_list[64], 0);
  gfx_set_wr_blk_num(15);  // row 64 needs 16: offset 0 at 15 is row 60
  gfx_wr_win_seg[gfx_offset_list[64] + 3] = 91;
  EXPECT_EQ(vram(3, 60), 91);
  EXPECT_EQ(vram(3, 64), 0);
  gfx_set_wr_blk_num(16);
  gfx_wr_win_seg[gfx_offset_list[64] + 3] = 92;
  EXPECT_EQ(vram(3, 64), 92);
  gfx_set_rd_blk_num(16);
  EXPECT_EQ(gfx_rd_win_seg[3], 92);
  gfx_wr_win_seg[4] = 93;  // the read window sees the write at once
  EXPECT_EQ(gfx_rd_win_seg[4], 93);
}

// Reads go through A when A reads and B writes, otherwise through B; drawing works both ways.
TEST_F(GfxSetup, WindowsAreChosenByTheirAttributes) {
  // Bit 0x02 makes a window readable and 0x04 writable. In the last case A can only write and B
  // can only read, so the roles swap.
  const struct {
    uint8_t a_attr, b_attr, rd, wr;
  } cases[] = {{0x07, 0x07, 0, 1}, {0x03, 0x05, 0, 1}, {0x05, 0x03, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.a_attr) << "/" << int(c.b_attr));
    pc::Config config;
    pc::VesaMode m = packed_mode(0x101, 640, 480);
    m.win_a_attr = c.a_attr;
    m.win_b_attr = c.b_attr;
    config.card.modes = {m};
    boot(config);
    ASSERT_EQ(gfx_init_system(), 1);
    ASSERT_NE(gfx_use_mode(1), nullptr);
    EXPECT_EQ(gfx_rd_win_num, c.rd);
    EXPECT_EQ(gfx_wr_win_num, c.wr);
    // At one position both windows have one address: they are told apart at two.
    gfx_set_rd_blk_num(1);
    gfx_set_wr_blk_num(2);
    EXPECT_EQ(gfx_rd_win_seg, pc::real_ptr(c.rd ? m.win_b_seg : m.win_a_seg, 0));
    EXPECT_EQ(gfx_wr_win_seg, pc::real_ptr(c.wr ? m.win_b_seg : m.win_a_seg, 0));
    RMW_TABLE plus;
    for (int v = 0; v < 256; v++) plus[v] = uint8_t(v + 3);
    // Rows 90 to 110 straddle the window change at row 102, so both the fill and the table pass
    // must move windows partway. The table turns 4 into 7; column 599 lies just outside the second
    // block and keeps 4.
    gfx_set_block(0, 639, 90, 110, 4);
    gfx_rmw_block(600, 639, 100, 105, plus);  // rows of two window positions
    EXPECT_EQ(vram(0, 90), 4);
    EXPECT_EQ(vram(639, 110), 4);
    EXPECT_EQ(vram(599, 100), 4);
    EXPECT_EQ(vram(600, 101), 7);
    EXPECT_EQ(vram(639, 105), 7);
    EXPECT_EQ(gfx_get_pixel(639, 102), 7);
  }
}

// Allocation failures leave entries out but keep the numbering gapless, and leak nothing.
TEST_F(GfxSetup, FailedAllocationsKeepNumbersGapless) {
  for (int n = 1; n <= 9; n++) {
    SCOPED_TRACE(n);
    boot();
    const long before = pc::heap_stats().live;
    // Armed after boot, so the count starts with the allocations of gfx_init_system.
    pc::heap_fail_nth(n);
    // Init may also fail as a whole; then only the leak check below applies.
    if (gfx_init_system() == 1) {
      const std::vector<Listed> list = listed_modes();
      EXPECT_EQ(int(list.size()), gfx_mode_count);
      // One failed allocation may cost at most one of the seven modes.
      EXPECT_GE(list.size(), 6u);
    }
    gfx_shutdown();
    EXPECT_EQ(pc::heap_stats().live, before);
  }
}

TEST_F(GfxSetup, FailedRowListLeavesNoRowLists) {
  // The two row lists are separate allocations. Failing the second must also give up the first, so
  // that drawing code never sees one list without the other.
  for (int n = 1; n <= 2; n++) {
    start(640, 480);
    pc::heap_fail_nth(n);
    EXPECT_EQ(gfx_use_mode(4), nullptr);
    EXPECT_EQ(gfx_block_list, nullptr);
    EXPECT_EQ(gfx_offset_list, nullptr);
    EXPECT_EQ(gfx_mode.width, 1024);  // the new mode is already set
    const long live = pc::heap_stats().live;
    EXPECT_NE(gfx_use_mode(4), nullptr);
    // The retry adds exactly the two lists, so the failed attempt left no stale block to be
    // replaced.
    EXPECT_EQ(pc::heap_stats().live, live + 2);
  }
}

}  // namespace
