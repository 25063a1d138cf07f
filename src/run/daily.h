// The board of the day: one board number for every player on each UTC day, the same on
// every host, made from the day alone (docs/daily.md), and typed into the menu as a player
// types it.
#pragma once

#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace host {

// Days since 1970-01-01 of a date of the Gregorian calendar (month 1-12, day 1-31), and
// back; 64-bit throughout.
int64_t day_of_date(int64_t year, int month, int day);
void date_of_day(int64_t days, int64_t* year, int* month, int* day);

// "YYYY-MM-DD", a real date from 1970-01-01 to 9999-12-31, into *days; false for
// anything else, *days as it was.
bool parse_date(const std::string& text, int64_t* days);
// "YYYY-MM-DD" of a day from 1970-01-01 on (years past 9999 in more digits).
std::string date_text(int64_t days);

// The board number, 0 to 9999, of day `days`: a fixed mixing of the day number.
int16_t board_of_day(int64_t days);

// The UTC day of the system's clock now.
int64_t today_utc();

// What the window's title adds for the day: "Board of the day 2026-12-26".
std::string board_of_day_caption(int64_t days);

// What a player types at the menu to play board: B (twice when a number is shown, the
// first going back to RANDOM), the four digits and Enter ('\r').
std::string board_keys(int16_t board, bool random_board);

// Types a board number into the menu as a player would: a key that leaves the title screen
// as soon as it shows, then, when the menu first waits for a key, B, the four digits and
// Enter. Everything else passes to the inner host, so the run and its recording are the
// game's own.
class BoardTyper final : public pc::Host {
 public:
  BoardTyper(pc::Host* inner, int16_t board) : inner_(inner), board_(board) {}

  uint64_t ticks() override { return inner_->ticks(); }
  uint32_t time_of_day() override { return inner_->time_of_day(); }
  void pump() override;
  void halt(bool for_key) override;
  void delay(unsigned ms) override { inner_->delay(ms); }
  void present() override { inner_->present(); }
  void write_stdout(const char* s, size_t n) override { inner_->write_stdout(s, n); }
  void write_console(const char* s, size_t n) override { inner_->write_console(s, n); }
  int console_getch() override { return inner_->console_getch(); }
  void ended() override { inner_->ended(); }

  // Everything is typed.
  bool done() const { return stage_ == Stage::done; }

 private:
  enum class Stage { title, menu, typing, done };
  pc::Host* inner_;
  int16_t board_;
  Stage stage_ = Stage::title;
};

}  // namespace host
