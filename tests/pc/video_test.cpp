// The adapter: windows onto video memory, the VESA BIOS of each card, the DAC, fonts.
#include <gtest/gtest.h>

#include <cstring>

#include "support/machine.h"

namespace {

// Checks the adapter by changing it on one side and looking from another: bytes stored through a
// window are sought in the linear video memory, colours sent to the ports are read back as a
// table, and mode blocks are compared with expected fields. The window tests set a mode first,
// then position a window, then touch its bytes. word reads the little-endian fields of the VESA
// blocks, and acceptable and mode_list build on it. with_card picks the adapter that a
// test::Machine starts with.
uint16_t word(const uint8_t* buf, int off) {
  return uint16_t(buf[off] | buf[off + 1] << 8);
}

pc::Config with_card(pc::Card card) {
  pc::Config c;
  c.card = pc::card_profile(card);
  return c;
}

// Position 1 with offset 5 is byte 4096 + 5 = 4101. The last case, 60 * 4096 + 65535 = 311295,
// lies past the 307200 bytes that the 640 x 480 picture shows, so memory behind the picture has to
// work too.
TEST(Windows, WriteAtPositionLandsAtGranularityTimesPosition) {
  test::Machine m;
  ASSERT_EQ(pc::vbe_set_mode(0x101), pc::vbe_ok);
  const uint8_t* vram = pc::screen().pixels;
  struct Case {
    uint16_t position, offset;
  } cases[] = {{0, 0}, {1, 5}, {15, 3840}, {60, 60800 - 3840}, {60, 0xFFFF}};
  for (const Case& c : cases) {
    pc::vbe_set_window(1, c.position);  // window B writes
    pc::real_ptr(0xB000, c.offset)[0] = 0x5A;
    uint32_t at = uint32_t(c.position) * 4096 + c.offset;
    EXPECT_EQ(vram[at], 0x5A) << "position " << c.position << " offset " << c.offset;
    pc::vbe_set_window(0, c.position);  // window A reads the same byte
    EXPECT_EQ(pc::real_ptr(0xA000, c.offset)[0], 0x5A);
    // The byte can be reached from one granule lower only if there is such a granule and the
    // offset plus 4096 still fits in 16 bits, which leaves out position 0 and offset 0xFFFF.
    if (c.position > 0 && c.offset < 0x10000 - 4096) {
      pc::vbe_set_window(0, uint16_t(c.position - 1));
      EXPECT_EQ(pc::real_ptr(0xA000, uint16_t(c.offset + 4096))[0], 0x5A)
          << "one granule lower, 4096 bytes further in";
    }
  }
  // The last case skips the step one granule lower, so window A is still where its read put it.
  EXPECT_EQ(pc::vbe_window_position(0), 60);
  // Five moves of B, five of A, and three one granule lower. A move to the position that a window
  // already has counts as well.
  EXPECT_EQ(pc::vbe_window_moves(), 5u + 5u + 3u);
}

TEST(Windows, TwoWindowsAtOnePositionAlias) {
  test::Machine m;
  ASSERT_EQ(pc::vbe_set_mode(0x105), pc::vbe_ok);
  pc::vbe_set_window(0, 33);
  pc::vbe_set_window(1, 33);
  pc::real_ptr(0xB000, 100)[0] = 7;
  EXPECT_EQ(pc::real_ptr(0xA000, 100)[0], 7);
  pc::vbe_set_window(1, 34);  // B moves on: A still shows the old granule
  pc::real_ptr(0xB000, 100)[0] = 9;
  EXPECT_EQ(pc::real_ptr(0xA000, 100)[0], 7);
  // B writes at 34 * 4096 + 100, which A, one granule behind, sees 4096 bytes further in.
  EXPECT_EQ(pc::real_ptr(0xA000, 4096 + 100)[0], 9);
}

// The window's address follows each move: a write through a window at the wrong position
// changes the bytes of that position and leaves those meant untouched; the read and the
// write window at one position are the same bytes.
TEST(Windows, AddressFollowsEveryMove) {
  test::Machine m;
  ASSERT_EQ(pc::vbe_set_mode(0x107), pc::vbe_ok);  // 1280 bytes a row, 4 KB granules
  const uint8_t* vram = pc::screen().pixels;
  pc::vbe_set_window(1, 16);
  // Kept from before the next move: it goes on pointing at granule 16, so the address has to be
  // asked for again after each move.
  uint8_t* right = pc::vbe_window_address(1);
  EXPECT_EQ(right, vram + 16 * 4096);
  pc::vbe_set_window(1, 17);  // one granule too far
  pc::vbe_window_address(1)[100] = 0xAB;
  EXPECT_EQ(vram[17 * 4096 + 100], 0xAB);
  EXPECT_EQ(vram[16 * 4096 + 100], 0) << "the byte meant stays as it was";
  for (uint16_t p : {0, 17, 1000}) {
    pc::vbe_set_window(0, p);
    pc::vbe_set_window(1, p);
    EXPECT_EQ(pc::vbe_window_address(0), pc::vbe_window_address(1)) << "position " << p;
    // p + 1 gives 1, 18 and, cut to a byte, 233. None is 0, so memory that was merely cleared
    // cannot pass.
    pc::vbe_window_address(1)[7] = uint8_t(p + 1);
    EXPECT_EQ(pc::vbe_window_address(0)[7], uint8_t(p + 1)) << "position " << p;
  }
  // Beyond video memory a window shows bytes that do not last and touch nothing real.
  pc::vbe_set_window(1, 0xFFFF);
  // Setting the same position again must lose this byte, which shows that it was never stored in
  // video memory.
  pc::vbe_window_address(1)[0] = 1;
  pc::vbe_set_window(1, 0xFFFF);
  EXPECT_EQ(pc::vbe_window_address(1)[0], 0);
  // Only windows 0 and 1 exist.
  EXPECT_EQ(pc::vbe_window_address(2), nullptr);
}

TEST(Windows, ModeSetClearsMemoryAndResetsWindows) {
  test::Machine m;
  ASSERT_EQ(pc::vbe_set_mode(0x101), pc::vbe_ok);
  pc::vbe_set_window(1, 20);
  // Through B at position 20 this lands at byte 81920, the one looked at after the second mode
  // set.
  pc::real_ptr(0xB000, 0)[0] = 1;
  ASSERT_EQ(pc::vbe_set_mode(0x105), pc::vbe_ok);
  EXPECT_EQ(pc::vbe_window_position(0), 0);
  EXPECT_EQ(pc::vbe_window_position(1), 0);
  // The screen is asked for again because the mode set may change what it describes.
  EXPECT_EQ(pc::screen().pixels[20 * 4096], 0);
  pc::Screen s = pc::screen();
  EXPECT_TRUE(s.graphics);
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 768);
  EXPECT_EQ(s.pitch, 1024u);
}

TEST(Windows, Mode13hShowsVideoMemoryAtA000) {
  test::Machine m;
  EXPECT_EQ(pc::bios_video_mode(), 0x03);
  EXPECT_FALSE(pc::screen().graphics);
  uint32_t gen = pc::mode_generation();
  pc::bios_set_mode(0x13);
  EXPECT_NE(pc::mode_generation(), gen);
  EXPECT_EQ(pc::bios_video_mode(), 0x13);
  // The BIOS data area keeps the current mode at 0040:0049, where programs read it without a call.
  EXPECT_EQ(*pc::real_ptr(0x0040, 0x0049), 0x13);
  // The last pixel of the picture, offset 63999, is within reach without any window call.
  pc::real_ptr(0xA000, 199 * 320 + 319)[0] = 42;
  pc::Screen s = pc::screen();
  ASSERT_TRUE(s.graphics);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 200);
  EXPECT_EQ(s.pixels[199 * 320 + 319], 42);
  uint16_t mode = 0;
  // The VESA call reports a mode that was set through the plain BIOS call too.
  EXPECT_EQ(pc::vbe_current_mode(&mode), pc::vbe_ok);
  EXPECT_EQ(mode, 0x13);
  pc::bios_set_mode(0x03);
  EXPECT_FALSE(pc::screen().graphics);
  EXPECT_EQ(pc::bios_video_mode(), 0x03);
}

// What the mode acceptance test reads: per mode, does it pass?
bool acceptable(const uint8_t* b) {
  uint8_t wa = b[2], wb = b[3];
  // Both windows must exist, and one must be readable while the other is writable, in either
  // arrangement. Attributes 0x03 and 0x05 pass: A reads and B writes.
  bool windows = (wa & 1) && (wb & 1) && (((wa & 2) && (wb & 4)) || ((wb & 2) && (wa & 4)));
  // A granule and one row must fit in the window together, so that a row which starts anywhere in
  // the first granule is reached whole. With 4 KB granules and 640 bytes a row that is 4736, below
  // 65536.
  uint32_t fits = uint32_t(word(b, 4)) * 1024 + word(b, 0x10);
  return (word(b, 0) & 0x1B) == 0x1B && b[0x19] == 8 && b[0x1B] == 4 && b[0x18] == 1 && windows &&
         fits < uint32_t(word(b, 6)) * 1024;
}

std::vector<uint16_t> mode_list() {
  uint8_t info[256];
  // A failed call or a wrong signature gives an empty list, so callers must check the size or
  // compare the contents.
  if (pc::vbe_info(info) != pc::vbe_ok || std::memcmp(info, "VESA", 4) != 0) return {};
  // The far pointer is stored with its offset first and its segment second, so the two fields are
  // passed in reverse order.
  const uint8_t* list = pc::real_ptr(word(info, 0x10), word(info, 0x0E));
  std::vector<uint16_t> modes;
  for (; word(list, 0) != 0xFFFF; list += 2) modes.push_back(word(list, 0));
  return modes;
}

// Order counts here, as the list is compared whole. Mode 0x103 has 832 bytes a row for 800 pixels,
// so the row length must be read and not taken from the width.
TEST(VesaBios, DefaultCardListsModesInOrderAndMarksTwoUnusable) {
  test::Machine m;
  std::vector<uint16_t> expect = {0x100, 0x102, 0x101, 0x103, 0x110, 0x105, 0x107, 0x120};
  ASSERT_EQ(mode_list(), expect);
  struct Want {
    uint16_t mode, width, height, pitch;
    bool ok;
  } want[] = {{0x100, 640, 400, 640, true},    {0x102, 800, 600, 100, false},
              {0x101, 640, 480, 640, true},    {0x103, 800, 600, 832, true},
              {0x110, 640, 480, 1280, false},  {0x105, 1024, 768, 1024, true},
              {0x107, 1280, 1024, 1280, true}, {0x120, 1600, 1200, 1600, true}};
  for (const Want& w : want) {
    uint8_t b[256];
    // Filled with a pattern so that a field the call leaves unwritten does not pass as zero.
    std::memset(b, 0xEE, sizeof b);
    ASSERT_EQ(pc::vbe_mode_info(w.mode, b), pc::vbe_ok);
    EXPECT_EQ(word(b, 0x12), w.width) << std::hex << w.mode;
    EXPECT_EQ(word(b, 0x14), w.height) << std::hex << w.mode;
    EXPECT_EQ(word(b, 0x10), w.pitch) << std::hex << w.mode;
    EXPECT_EQ(acceptable(b), w.ok) << std::hex << w.mode;
    if (w.ok) {
      EXPECT_EQ(b[2], 0x03);
      EXPECT_EQ(b[3], 0x05);
      EXPECT_EQ(word(b, 4), 4);
      EXPECT_EQ(word(b, 6), 64);
      EXPECT_EQ(word(b, 8), 0xA000);
      EXPECT_EQ(word(b, 0x0A), 0xB000);
      EXPECT_EQ(pc::vbe_set_mode(w.mode), pc::vbe_ok);
      uint16_t cur = 0;
      EXPECT_EQ(pc::vbe_current_mode(&cur), pc::vbe_ok);
      EXPECT_EQ(cur, w.mode);
    }
  }
  uint8_t b[256];
  // A mode that is not in the list must be refused both when it is described and when it is set.
  EXPECT_NE(pc::vbe_mode_info(0x104, b), pc::vbe_ok);
  EXPECT_NE(pc::vbe_set_mode(0x104), pc::vbe_ok);
}

TEST(VesaBios, ProfilesThatRefuseEveryMode) {
  for (pc::Card card : {pc::Card::gran64k, pc::Card::window_a_only}) {
    test::Machine m(with_card(card));
    std::vector<uint16_t> modes = mode_list();
    // Without this an empty list would let the test pass with no mode examined.
    ASSERT_EQ(modes.size(), 8u);
    for (uint16_t mode : modes) {
      uint8_t b[256];
      ASSERT_EQ(pc::vbe_mode_info(mode, b), pc::vbe_ok);
      EXPECT_FALSE(acceptable(b)) << std::hex << mode;
    }
  }
}

TEST(VesaBios, NoVesaAndNoVga) {
  {
    // Each machine lives in a block of its own, so the first is gone before the second starts.
    test::Machine m(with_card(pc::Card::no_vesa));
    uint8_t b[256];
    EXPECT_NE(pc::vbe_info(b), pc::vbe_ok);
    uint16_t mode;
    EXPECT_NE(pc::vbe_current_mode(&mode), pc::vbe_ok);
    uint8_t code = 0;
    EXPECT_TRUE(pc::bios_display_combination(&code));
    // Display code 0x08 stands for a VGA with a colour display: a card without VESA calls still
    // reports it.
    EXPECT_EQ(code, 0x08);
  }
  {
    test::Machine m(with_card(pc::Card::no_vga));
    uint8_t code = 0;
    EXPECT_TRUE(pc::bios_display_combination(&code));
    // The call itself still succeeds without a VGA; only the code tells the difference.
    EXPECT_NE(code, 0x08);
  }
}

TEST(VesaBios, ParseCardNames) {
  pc::Card card;
  EXPECT_TRUE(pc::parse_card("winaonly", &card));
  EXPECT_EQ(card, pc::Card::window_a_only);
  EXPECT_TRUE(pc::parse_card("novesa", &card));
  EXPECT_EQ(card, pc::Card::no_vesa);
  EXPECT_FALSE(pc::parse_card("vga", &card));
}

// Windows are the adapter's own mapping, so any granularity works, also one that is no
// multiple of a host memory page.
TEST(VesaBios, CustomProfileWithOddGranularityPlacesWindowsByIt) {
  pc::Config c;
  // Starts from a mode of the default card, so that only the number and the granularity differ.
  pc::VesaMode odd = c.card.modes[0];
  odd.number = 0x130;
  odd.granularity_kb = 2;
  c.card.modes = {odd};
  test::Machine m(c);
  EXPECT_EQ(mode_list(), std::vector<uint16_t>{0x130});
  ASSERT_EQ(pc::vbe_set_mode(0x130), pc::vbe_ok);
  pc::vbe_set_window(1, 3);
  pc::real_ptr(0xB000, 1)[0] = 0x77;
  // Position 3 counts granules of 2 KB, so offset 1 is byte 6145.
  EXPECT_EQ(pc::screen().pixels[3 * 2048 + 1], 0x77);
}

TEST(Dac, BurstLoadsEntriesInOrderAndKeepsSixBits) {
  test::Machine m;
  uint32_t gen = pc::dac_generation();
  // Port 0x3C8 picks the entry. Port 0x3C9 then takes red, green and blue in turn and moves to the
  // next entry after the third.
  pc::outp(0x3C8, 254);
  const uint8_t values[] = {1, 2, 3, 0xFF, 0x40, 0x41, 7, 8, 9};  // 254, 255, then 0
  // Only the low six bits are kept, so 0xFF becomes 0x3F, 0x40 becomes 0 and 0x41 becomes 1. After
  // entry 255 the index wraps to 0.
  for (uint8_t v : values) pc::outp(0x3C9, v);
  EXPECT_NE(pc::dac_generation(), gen);
  uint8_t dac[768];
  pc::dac_read_all(dac);
  EXPECT_EQ(dac[254 * 3 + 0], 1);
  EXPECT_EQ(dac[254 * 3 + 2], 3);
  EXPECT_EQ(dac[255 * 3 + 0], 0x3F);
  EXPECT_EQ(dac[255 * 3 + 1], 0x00);
  EXPECT_EQ(dac[255 * 3 + 2], 0x01);
  EXPECT_EQ(dac[0], 7);
  EXPECT_EQ(dac[2], 9);
  // Reading from 255 runs on into entry 0 the same way.
  pc::outp(0x3C7, 255);
  const uint8_t expect[] = {0x3F, 0, 1, 7, 8, 9};
  for (uint8_t e : expect) EXPECT_EQ(pc::inp(0x3C9), e);
}

TEST(Dac, WriteIndexRestartsTheComponentCount) {
  test::Machine m;
  pc::outp(0x3C8, 10);
  pc::outp(0x3C9, 5);  // red of 10 only
  // Selecting a new entry drops the unfinished one, so the 6 below is a red value and not the
  // green that was due next.
  pc::outp(0x3C8, 20);
  pc::outp(0x3C9, 6);
  uint8_t dac[768];
  pc::dac_read_all(dac);
  EXPECT_EQ(dac[10 * 3], 5);
  EXPECT_EQ(dac[10 * 3 + 1], 0);
  EXPECT_EQ(dac[20 * 3], 6);
}

TEST(RomFonts, GlyphsArePresentAndDrawn) {
  test::Machine m;
  const uint8_t* f8 = pc::bios_font(0x03);
  const uint8_t* f14 = pc::bios_font(0x02);
  ASSERT_NE(f8, nullptr);
  ASSERT_NE(f14, nullptr);
  auto pixels = [](const uint8_t* g, int rows) {
    int n = 0;
    for (int i = 0; i < rows; ++i) n += __builtin_popcount(g[i]);
    return n;
  };
  for (int c = 0; c < 256; ++c) {
    // The blank itself and 127 count as not printable and must have no pixels.
    bool printable = c > ' ' && c < 127;
    // The 8-row set is looked at for the first 128 characters only, while the 14-row set is read
    // for all 256.
    if (c < 128) {
      EXPECT_EQ(pixels(f8 + c * 8, 8) > 0, printable) << c;
    }
    EXPECT_EQ(pixels(f14 + c * 14, 14) > 0, printable) << c;
  }
  // Distinct shapes: no two printable characters look alike in either set.
  for (int a = '!'; a < 127; ++a) {
    for (int b = a + 1; b < 127; ++b) {
      EXPECT_NE(std::memcmp(f8 + a * 8, f8 + b * 8, 8), 0) << char(a) << char(b);
      EXPECT_NE(std::memcmp(f14 + a * 14, f14 + b * 14, 14), 0) << char(a) << char(b);
    }
  }
  // The rightmost column stays blank: glyphs are drawn 7 pixels wide.
  for (int i = 0; i < 256 * 14; ++i) EXPECT_EQ(f14[i] & 1, 0);
  EXPECT_EQ(f8['I' * 8 + 1], 0x10);  // the stem of I in the middle column
}

}  // namespace
