#include "run/daily.h"

#include <chrono>
#include <cstdio>

#include "run/pckeys.h"

namespace host {

namespace {

constexpr int64_t days_per_era = 146097;  // 400 Gregorian years

int64_t floor_div(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

bool leap(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int month_days(int64_t year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

void type(char c) {
  ScanCodes s = typed_codes(char32_t(c));
  for (int i = 0; i < s.count; ++i) pc::post_scan_code(s.code[i]);
}

}  // namespace

// Years counted from March, so that the leap day ends the year.
int64_t day_of_date(int64_t year, int month, int day) {
  int64_t y = month <= 2 ? year - 1 : year;
  int64_t era = floor_div(y, 400);
  int64_t year_of_era = y - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * days_per_era + day_of_era - 719468;  // 719468: 0000-03-01 to 1970-01-01
}

void date_of_day(int64_t days, int64_t* year, int* month, int* day) {
  int64_t z = days + 719468;
  int64_t era = floor_div(z, days_per_era);
  int64_t day_of_era = z - era * days_per_era;
  int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t mp = (5 * day_of_year + 2) / 153;
  *day = int(day_of_year - (153 * mp + 2) / 5 + 1);
  *month = int(mp < 10 ? mp + 3 : mp - 9);
  *year = year_of_era + era * 400 + (*month <= 2);
}

bool parse_date(const std::string& text, int64_t* days) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int64_t fields[3] = {};
  const size_t starts[3] = {0, 5, 8}, ends[3] = {4, 7, 10};
  for (int f = 0; f < 3; ++f)
    for (size_t i = starts[f]; i < ends[f]; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      fields[f] = fields[f] * 10 + (text[i] - '0');
    }
  int64_t year = fields[0];
  int month = int(fields[1]), day = int(fields[2]);
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > month_days(year, month))
    return false;
  *days = day_of_date(year, month, day);
  return true;
}

std::string date_text(int64_t days) {
  int64_t year;
  int month, day;
  date_of_day(days, &year, &month, &day);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month, day);
  return text;
}

// The finaliser of the SplitMix64 generator on the day number: every bit of the day
// moves about half the bits of the result, so neighbouring days give unrelated boards.
int16_t board_of_day(int64_t days) {
  uint64_t z = uint64_t(days) + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  return int16_t(z % 10000);
}

int64_t today_utc() {
  using namespace std::chrono;
  int64_t s = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  return floor_div(s, 86400);
}

std::string board_of_day_caption(int64_t days) {
  return "Board of the day " + date_text(days);
}

std::string board_keys(int16_t board, bool random_board) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", board);
  return std::string(random_board ? "b" : "bb") + digits + "\r";
}

void BoardTyper::pump() {
  inner_->pump();
  // Typed at a safe point, as keys that came then.
  if (stage_ == Stage::title && pc::screen().graphics) {
    type('x');  // any key leaves the title; x does nothing on the menu
    stage_ = Stage::menu;
  } else if (stage_ == Stage::typing) {
    for (char c : board_keys(board_, true)) type(c);  // the board is random at start
    stage_ = Stage::done;
  }
}

void BoardTyper::halt(bool for_key) {
  // The menu waits for its first key: the keys come at the next safe point, no wait.
  if (for_key && stage_ == Stage::menu) {
    stage_ = Stage::typing;
    return;
  }
  inner_->halt(for_key);
}

}  // namespace host
