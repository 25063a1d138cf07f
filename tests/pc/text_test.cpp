// The text screen: the teletype rules of DOS output, mode sets, the picture; the keyboard
// BIOS and console input typed through scan codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/machine.h"

namespace {

// Drives the text screen and the keyboard through DOS and BIOS calls and compares what they leave
// with expected values. Screen tests write text, then read it back with row_text and cursor.
// Keyboard tests post scan codes, reach a safe point so that the codes are delivered, and then
// drain the BIOS buffer. Console tests give the machine a script of keys and read it as a typed
// line. Each test, and each table case, builds its own test::Machine, so screen, cursor and shift
// state start fresh.
std::string row_text(int row) {
  const pc::TextCell* cells = pc::text_cells() + row * pc::text_columns;
  std::string s;
  for (int c = 0; c < pc::text_columns; ++c) s += char(cells[c].ch);
  // In an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct Cursor {
  int row, column;
  bool operator==(const Cursor&) const = default;
};

Cursor cursor() {
  Cursor c;
  pc::text_cursor(&c.row, &c.column);
  return c;
}

// Only text follows the console flag: before goes through dos_write in either case, so its line
// feeds return the carriage.
struct TeletypeCase {
  const char* what;
  std::string before;  // standard output first
  std::string text;    // then this
  bool console;        // through direct console output (a line feed only feeds the line)
  // Rows that are not listed here are not checked.
  std::vector<std::pair<int, std::string>> rows;  // row: its text without trailing blanks
  Cursor at;
};

std::string repeat(char c, int n) {
  return std::string(size_t(n), c);
}

// lines(0, 23) fills rows 0 to 23 and leaves the cursor at the start of row 24, the last one, so
// the next line feed scrolls.
std::string lines(int first, int last) {  // "first\n" ... "last\n"
  std::string s;
  for (int i = first; i <= last; ++i) s += std::to_string(i) + "\n";
  return s;
}

// In the case that scrolls with a console line feed, "ab" is written in row 24, the feed moves it
// up to row 23, and c lands in column 2 of the new last row, which leaves the cursor at 24, 3.
// With lines(0, 99) a hundred line feeds pass through 25 rows, so 76 is the first line still
// shown.
TEST(Teletype, Rules) {
  // Exactly one row. The cursor moves on with the 80th character, not with the 81st, which is why
  // a line feed after it ends in row 2.
  const std::string full = repeat('x', 80);
  const TeletypeCase cases[] = {
      {"plain text", "", "AB", false, {{0, "AB"}, {1, ""}}, {0, 2}},
      {"standard output's line feed returns the carriage",
       "",
       "AB\nC",
       false,
       {{0, "AB"}, {1, "C"}},
       {1, 1}},
      {"a console line feed keeps the column", "", "AB\nC", true, {{0, "AB"}, {1, "  C"}}, {1, 3}},
      {"carriage return overwrites", "", "AB\rC", false, {{0, "CB"}}, {0, 1}},
      {"backspace moves back without erasing", "", "AB\b", false, {{0, "AB"}}, {0, 1}},
      {"backspace then a character replaces it", "", "AB\bC", false, {{0, "AC"}}, {0, 2}},
      {"backspace stops at the left edge", "", "\r\b\bA", false, {{0, "A"}}, {0, 1}},
      {"backspace does not go back a line", "x\n", "\bA", false, {{0, "x"}, {1, "A"}}, {1, 1}},
      {"the bell writes nothing", "", "A\aB", false, {{0, "AB"}}, {0, 2}},
      {"column 80 wraps at once", "", full, false, {{0, full}, {1, ""}}, {1, 0}},
      {"the 81st character starts the next row",
       "",
       full + "y",
       false,
       {{0, full}, {1, "y"}},
       {1, 1}},
      {"a line feed after a wrap leaves an empty row",
       "",
       full + "\n",
       false,
       {{0, full}, {1, ""}},
       {2, 0}},
      {"the last row's line feed scrolls",
       lines(0, 23),
       "24\n",
       false,
       {{0, "1"}, {22, "23"}, {23, "24"}, {24, ""}},
       {24, 0}},
      {"scrolling keeps the column of a console line feed",
       lines(0, 23),
       "ab\nc",
       true,
       {{23, "ab"}, {24, "  c"}},
       {24, 3}},
      {"a wrap in the last row scrolls",
       lines(0, 23),
       full + "z",
       false,
       {{0, "1"}, {23, full}, {24, "z"}},
       {24, 1}},
      {"many rows scroll many times",
       lines(0, 99),
       "",
       false,
       {{0, "76"}, {23, "99"}, {24, ""}},
       {24, 0}},
  };
  for (const TeletypeCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::Machine m;
    pc::dos_write(c.before.c_str());
    if (c.console) {
      pc::dos_console_write(c.text.c_str());
    } else {
      pc::dos_write(c.text.c_str());
    }
    // The row number in the message tells which of the case's rows differs, as the trace names
    // only the case.
    for (const auto& [row, text] : c.rows) EXPECT_EQ(row_text(row), text) << "row " << row;
    EXPECT_EQ(cursor(), c.at);
  }
}

TEST(TextScreen, ModeSetsClearItAndGraphicsModesTakeNoText) {
  test::Machine m;
  EXPECT_TRUE(pc::text_blank()) << "boot";
  // The line feed inside the format returns the carriage, so 42 starts at column 0 of row 1.
  pc::dos_printf("%s\n%d", "Checking", 42);
  EXPECT_FALSE(pc::text_blank());
  EXPECT_EQ(row_text(1), "42");
  uint32_t generation = pc::text_generation();
  pc::bios_set_mode(0x13);
  EXPECT_NE(pc::text_generation(), generation);
  // Nothing of this may show once text mode is back, neither as characters nor as a moved cursor.
  pc::dos_write("lost in graphics\n");
  pc::bios_set_mode(0x03);
  EXPECT_TRUE(pc::text_blank());
  EXPECT_EQ(cursor(), (Cursor{0, 0}));
  // ASSERT stops at the first wrong cell instead of reporting the whole screen.
  for (int i = 0; i < pc::text_columns * pc::text_rows; ++i)
    ASSERT_EQ(pc::text_cells()[i].attr, 0x07) << "light grey on black";
  pc::dos_write("again");
  EXPECT_EQ(row_text(0), "again");
}

// The cells in the ROM font, 8 x 14 pixels each, and the cursor under the cell it is at.
TEST(TextScreen, PictureDrawsTheRomFontAndABlinkingCursor) {
  test::Machine m;
  // The A lands in row 1, column 2, so its cell begins 14 pixels down and 16 across, and the
  // cursor waits in column 3.
  pc::dos_write("\n  A");
  // 0xEE is neither of the two colours expected here, so a pixel that still has it was not drawn.
  std::vector<uint8_t> pic(size_t(pc::text_width) * pc::text_height, 0xEE);
  pc::text_draw(pic.data(), pc::text_width, 0);
  // A glyph takes 14 bytes, one for each pixel row, with the leftmost pixel in the top bit.
  const uint8_t* glyph = pc::bios_font(0x02) + 'A' * 14;
  int lit = 0;
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint8_t want = (glyph[y] & (0x80 >> x)) ? 7 : 0;
      lit += want != 0;
      ASSERT_EQ(pic[size_t(14 + y) * pc::text_width + 16 + x], want) << x << "," << y;
    }
  }
  // A blank glyph would match a blank cell above, so this makes sure that there was a shape to
  // compare.
  EXPECT_GT(lit, 10);
  // Counts the lit pixels in the bottom two pixel rows of a cell. A full cursor gives 2 * 8 = 16.
  auto cursor_pixels = [&](int row, int column) {
    int n = 0;
    for (int y = 12; y < 14; ++y)
      for (int x = 0; x < 8; ++x)
        n += pic[size_t(row * 14 + y) * pc::text_width + column * 8 + x] == 7;
    return n;
  };
  EXPECT_EQ(cursor_pixels(1, 3), 16) << "after the A";
  // The letter and the cursor are in different cells, so their counts add without overlap.
  int others = 0;
  for (uint8_t p : pic) others += p == 7;
  EXPECT_EQ(others, lit + 16) << "nothing else lit";
  EXPECT_EQ(std::count(pic.begin(), pic.end(), 0xEE), 0) << "every pixel drawn";
  // The last argument sets the blink phase: the cursor is lit at 0, dark at 8 and lit again at 16.
  pc::text_draw(pic.data(), pc::text_width, 8);
  EXPECT_EQ(cursor_pixels(1, 3), 0) << "the cursor's dark half";
  pc::text_draw(pic.data(), pc::text_width, 16);
  EXPECT_EQ(cursor_pixels(1, 3), 16);
}

// Scan codes the INT 15h handler leaves go into the BIOS buffer as scan code and character.
struct KeyCase {
  const char* what;
  // Bytes as the keyboard sends them: a release is the press code with the top bit set, so 0x1E
  // presses A and 0x9E releases it.
  std::vector<uint8_t> codes;
  // The high byte is the scan code and the low byte the character: 0x1E61 is 'a', while F1, which
  // has no character, is 0x3B00.
  std::vector<uint16_t> keys;
};

// The expected keys also pin down state. Num Lock is on at the start, as 0x4B first gives '4';
// Pause contains the byte 0x45 but must not toggle it, so 0x4B still gives '4' afterwards.
TEST(KeyboardBios, ScanCodesToKeys) {
  const KeyCase cases[] = {
      {"letters, digits and signs",
       {0x1E, 0x9E, 0x02, 0x82, 0x0C, 0x8C, 0x39, 0xB9},
       {0x1E61, 0x0231, 0x0C2D, 0x3920}},
      {"shift", {0x2A, 0x1E, 0x02, 0xAA, 0x1E, 0x36, 0x28, 0xB6}, {0x1E41, 0x0221, 0x1E61, 0x2822}},
      {"caps lock shifts letters only",
       {0x3A, 0xBA, 0x1E, 0x02, 0x2A, 0x1E, 0xAA},
       {0x1E41, 0x0231, 0x1E61}},
      {"ctrl and alt", {0x1D, 0x2E, 0x9D, 0x38, 0x2E, 0xB8, 0x2E}, {0x2E03, 0x2E00, 0x2E63}},
      {"enter, backspace, escape, tab", {0x1C, 0x0E, 0x01, 0x0F}, {0x1C0D, 0x0E08, 0x011B, 0x0F09}},
      {"function keys", {0x3B, 0x44, 0x58}, {0x3B00, 0x4400, 0x5800}},
      {"grey keys", {0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0x1C, 0xE0, 0x35}, {0x4B00, 0x1C0D, 0x352F}},
      {"the keypad: digits with Num Lock, keys without",
       {0x4B, 0x45, 0xC5, 0x4B, 0x4A, 0x4E},
       {0x4B34, 0x4B00, 0x4A2D, 0x4E2B}},
      {"grey keys' own shift codes and Print Screen give nothing",
       {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA, 0x1E},
       {0x1E61}},
      {"Pause gives nothing", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x4B}, {0x4B34}},
      {"a repeat is another key", {0x1E, 0x1E, 0x9E}, {0x1E61, 0x1E61}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::Machine m;
    for (uint8_t code : c.codes) pc::post_scan_code(code);
    pc::safe_point();
    std::vector<uint16_t> keys;
    while (pc::bios_key_ready()) keys.push_back(pc::bios_get_key());
    EXPECT_EQ(keys, c.keys);
  }
}

// A clear carry on function 0x4F tells the BIOS to drop the scan code.
void take_all(pc::Regs& r) {
  if ((r.ax >> 8) == 0x4F) r.carry = false;
}

TEST(KeyboardBios, FullBufferDropsAndAnInterceptTakesKeysFirst) {
  test::Machine m;
  // Presses the digits 1 to 0 twice without releases. The last five find the buffer full and are
  // lost.
  for (int i = 0; i < 20; ++i) pc::post_scan_code(uint8_t(0x02 + i % 10));
  pc::safe_point();
  std::string got;
  while (pc::bios_key_ready()) got += char(pc::bios_get_key());
  EXPECT_EQ(got, "123456789012345") << "fifteen keys";

  pc::dos_set_vector(0x15, take_all);
  pc::post_scan_code(0x1E);
  pc::safe_point();
  EXPECT_FALSE(pc::bios_key_ready());
}

// A line typed on the keyboard: echoed on the text screen and to standard output, edited by
// backspace and the left arrow; Escape alone is not an edit.
TEST(KeyboardConsole, LineTypedThroughScanCodes) {
  pc::Config config;
  config.keyboard_console = true;
  test::Machine m(config,
                  "type 12x\nkey backspace\nkey left\nkey escape\ntype 7\nkey enter\nkey f1");
  pc::dos_write("Enter mode number to use: ");
  char line[10];
  EXPECT_EQ(pc::dos_read_line(line, 9), 2);
  EXPECT_STREQ(line, "17");
  EXPECT_EQ(row_text(0), "Enter mode number to use: 17");
  EXPECT_EQ(cursor(), (Cursor{1, 0}));
  // Standard output keeps every step: each removal is a backspace, a blank and a backspace, where
  // the screen shows only the outcome.
  EXPECT_EQ(m.stdout_text(), "Enter mode number to use: 12x\b \b\b \b7\n");
  EXPECT_EQ(pc::dos_getch(), 0) << "F1: an extended key";
  EXPECT_EQ(pc::dos_getch(), 0x3B);
  EXPECT_THROW(pc::dos_getch(), pc::Exit) << "the script has no key left";
}

// On the keyboard the arrows are keys of their own: Escape and the keys after it are no
// escape sequence, and none of them is lost.
TEST(KeyboardConsole, EscapeThenBracketTypesTheBracket) {
  pc::Config config;
  config.keyboard_console = true;
  // On a terminal, Escape followed by [D would be the left arrow, and [1 the start of a longer
  // sequence.
  test::Machine m(config, "key escape\ntype [D\nkey escape\ntype [1\nkey enter");
  char line[10];
  EXPECT_EQ(pc::dos_read_line(line, 9), 4);
  EXPECT_STREQ(line, "[D[1");
}

}  // namespace
