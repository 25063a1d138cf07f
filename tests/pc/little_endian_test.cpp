// Words in byte images: low byte first, every bit kept, whatever the host's byte order.
#include "pc/little_endian.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fixed byte rows catch a swapped order that a round trip alone would miss: 34 12 78 56 reads as
// 0x1234 and 0x56781234. The 0x8000 row would show a sign extension.
TEST(LittleEndian, WordsAndDoubleWordsRoundTrip) {
  const struct {
    uint8_t bytes[4];
    uint16_t word;
    uint32_t dword;
  } cases[] = {{{0x34, 0x12, 0x78, 0x56}, 0x1234, 0x56781234},
               {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFFFFFF},
               {{0x00, 0x80, 0x00, 0x80}, 0x8000, 0x80008000},
               {{0x80, 0x00, 0x00, 0x00}, 0x0080, 0x00000080}};
  for (const auto& c : cases) {
    EXPECT_EQ(pc::get_le16(c.bytes), c.word);
    EXPECT_EQ(pc::get_le32(c.bytes), c.dword);
    uint8_t out[4] = {};
    pc::put_le32(out, c.dword);
    EXPECT_EQ(0, std::memcmp(out, c.bytes, 4)) << std::hex << c.dword;
    // Writes only the upper two bytes; the last check confirms that the lower two kept their
    // value.
    pc::put_le16(out + 2, c.word);
    EXPECT_EQ(pc::get_le16(out + 2), c.word);
    EXPECT_EQ(pc::get_le16(out), c.word) << "the low word of the double word";
  }
}

}  // namespace
