// Numbers in one spelling, at the ends of their ranges, and the loose spelling that players
// may write reduced to it.
#include "run/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Numbers, SignedTakesOneSpellingWithinItsBounds) {
  // Both bounds belong to the range: 5 and -5 pass, 6 and -6 do not. The longest rows sit at the
  // ends of int64_t and one past them; the digits of INT64_MIN without their sign do not fit the
  // type, so reading them as a positive number and negating would fail.
  const struct {
    const char* text;
    int64_t lo, hi;
    bool ok;
    int64_t value;
  } cases[] = {
      {"0", -5, 5, true, 0},
      {"5", -5, 5, true, 5},
      {"-5", -5, 5, true, -5},
      {"6", -5, 5, false, 0},
      {"-6", -5, 5, false, 0},
      {"-1", 0, 5, false, 0},
      {"05", -5, 5, false, 0},
      {"-05", -5, 5, false, 0},
      {"-0", -5, 5, false, 0},
      {"00", -5, 5, false, 0},
      {"+5", -5, 5, false, 0},
      {" 5", -5, 5, false, 0},
      {"5 ", -5, 5, false, 0},
      {"", -5, 5, false, 0},
      {"-", -5, 5, false, 0},
      {"5x", -5, 5, false, 0},
      {"--5", -5, 5, false, 0},
      {"9223372036854775807", INT64_MIN, INT64_MAX, true, INT64_MAX},
      {"-9223372036854775808", INT64_MIN, INT64_MAX, true, INT64_MIN},
      {"9223372036854775808", INT64_MIN, INT64_MAX, false, 0},
      {"-9223372036854775809", INT64_MIN, INT64_MAX, false, 0},
      {"-3", -5, -2, true, -3},
      {"1", -5, -2, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No row has 99 as its value, so a refused text that still wrote its result would show.
    int64_t v = 99;
    EXPECT_EQ(host::parse_signed(c.text, c.lo, c.hi, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 99) << "left as it was when refused";
  }
}

TEST(Numbers, UnsignedTakesDigitsUpToItsMaximum) {
  uint64_t v = 0;
  EXPECT_TRUE(host::parse_unsigned("18446744073709551615", UINT64_MAX, &v));
  EXPECT_EQ(v, UINT64_MAX);
  EXPECT_TRUE(host::parse_unsigned("255", 255, &v));
  EXPECT_EQ(v, 255u);
  for (const char* bad : {"18446744073709551616", "99999999999999999999", "256", "-1", "-0", "010",
                          "+1", "1 ", "\t1", "1\r", "0x10", ""}) {
    SCOPED_TRACE(bad);
    // Only "256" begins with '2', so it alone is tried against 255 and fails by its bound. The
    // rest get the full range and must fail by spelling or by overflow, the first being one past
    // UINT64_MAX.
    EXPECT_FALSE(host::parse_unsigned(bad, bad[0] == '2' ? 255 : UINT64_MAX, &v));
  }
}

TEST(Numbers, HexPairIsTwoLowerCaseDigits) {
  uint8_t v = 0;
  EXPECT_TRUE(host::parse_hex_pair("0a", &v));
  EXPECT_EQ(v, 0x0A);
  EXPECT_TRUE(host::parse_hex_pair("ff", &v));
  EXPECT_EQ(v, 0xFF);
  // Exactly two digits, and capitals are refused, so each byte has one spelling.
  for (const char* bad : {"0A", "f", "fff", "g0", " f", "-1", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(host::parse_hex_pair(bad, &v));
  }
}

TEST(Numbers, LooseSpellingComesDownToTheOne) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"7", "7"},   {"007", "7"},   {"+7", "7"}, {"  +007", "7"}, {"\t-007", "-7"},
      {"-00", "0"}, {"000", "0"},   {"0", "0"},  {"+-7", "+-7"},  {"7 ", "7 "},
      {"", ""},     {"abc", "abc"}, {"-", "-"},  {" ", " "},      {"0x1", "0x1"},
  };
  // Leading blanks, a plus and extra zeros go, and "-00" loses its sign as well. A text that is no
  // number after that, such as "+-7" or "7 " with its trailing blank, comes back whole, for the
  // strict parsers to refuse.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::loose_number(c.text), c.plain);
  }
}

}  // namespace
