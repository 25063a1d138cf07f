// Numbers in text. Recordings and scripts take each number in one spelling only: decimal
// digits, a '-' before those of a negative one where the value may be negative, no '+', no
// blanks and no leading zero ("0" is zero; "-0" is no number). Text that players write by
// hand (options, settings) goes through loose_number() first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// A number from 0 to max.
bool parse_unsigned(std::string_view text, uint64_t max, uint64_t* out);
// A number from lo to hi.
bool parse_signed(std::string_view text, int64_t lo, int64_t hi, int64_t* out);
// Two lower-case hex digits: a byte ("0a").
bool parse_hex_pair(std::string_view text, uint8_t* out);
// The value of a lower-case hex digit, or -1.
int hex_digit(char c);

// A number as a player may write it, in the one spelling: leading white space, a '+' and
// leading zeros dropped ("  +007" is "7", "-00" is "0"). Other text comes back as it was.
std::string loose_number(std::string_view text);

}  // namespace host
