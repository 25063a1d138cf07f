// Text from shared files on the terminal: what a terminal would act on is shown instead.
#include "run/untrusted.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, ShowsControlsAndBytesThatAreNoCharacter) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain\ttext\r\n", "plain\ttext\r\n"},
      {"\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07"},
      {"a\x7f", "a\\x7f"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // CSI as a UTF-8 character
      {"\x9b"
       "2J",
       "\\x9b2J"},                          // CSI as a lone byte
      {"\xc0\x9b", "\\xc0\\x9b"},           // an overlong form
      {"\xe2\x82", "\\xe2\\x82"},           // a character cut short
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"n\xc3\xa9 \xe3\x82\xb9 \xf0\x9f\x94\xa5 \xc2\xa0",
       "n\xc3\xa9 \xe3\x82\xb9 \xf0\x9f\x94\xa5 \xc2\xa0"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::terminal_text(c.in), c.out) << c.in;
}

}  // namespace
