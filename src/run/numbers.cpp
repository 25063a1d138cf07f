/*
 * Reads numbers in their one strict spelling and rewrites looser text into it. parse_signed strips
 * the '-' and leaves the magnitude to parse_unsigned; a parser that fails leaves *out alone.
 * loose_number checks no range, so its result still has to go through a parser.
 */
#include "run/numbers.h"

namespace host {

bool parse_unsigned(std::string_view text, uint64_t max, uint64_t* out) {
  // The largest 64-bit value has 20 digits, so longer text cannot fit.
  if (text.empty() || text.size() > 20 || (text[0] == '0' && text.size() > 1)) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = uint64_t(c - '0');
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *out = v;
  return true;
}

bool parse_signed(std::string_view text, int64_t lo, int64_t hi, int64_t* out) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // The magnitude the bound on that side allows (that of INT64_MIN is INT64_MAX + 1).
  const uint64_t most = negative ? (lo < 0 ? uint64_t(-(lo + 1)) + 1 : 0)
                        : hi < 0 ? 0
                                 : uint64_t(hi);
  uint64_t v;
  if (!parse_unsigned(text, most, &v) || (negative && v == 0)) return false;
  // Negated while unsigned: the magnitude of INT64_MIN has no positive int64_t to negate.
  const int64_t value = negative ? int64_t(0 - v) : int64_t(v);
  // The magnitude test leaves the near bound open: with lo 5, "3" gets this far.
  if (value < lo || value > hi) return false;
  *out = value;
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool parse_hex_pair(std::string_view text, uint8_t* out) {
  const int hi = text.size() == 2 ? hex_digit(text[0]) : -1;
  const int lo = text.size() == 2 ? hex_digit(text[1]) : -1;
  if (hi < 0 || lo < 0) return false;
  *out = uint8_t(hi * 16 + lo);
  return true;
}

std::string loose_number(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty() && (rest[0] == ' ' || (rest[0] >= '\t' && rest[0] <= '\r')))
    rest.remove_prefix(1);
  const bool negative = !rest.empty() && rest[0] == '-';
  if (!rest.empty() && (rest[0] == '+' || negative)) rest.remove_prefix(1);
  if (rest.empty() || rest[0] < '0' || rest[0] > '9') return std::string(text);
  // Stops before the last digit, so "000" keeps one zero; text after the digits stays, "007x"
  // becoming "7x".
  while (rest.size() > 1 && rest[0] == '0' && rest[1] >= '0' && rest[1] <= '9')
    rest.remove_prefix(1);
  std::string plain(negative && rest != "0" ? "-" : "");
  plain.append(rest);
  return plain;
}

}  // namespace host
