// The /V dialogue answered as a player would type it: the number of the listed mode of
// the size asked, then Enter, on the machine's keyboard. It stands between the machine and
// the host and passes everything else on, so the run (and its recording) is the game's own.
#pragma once

#include <string>

#include "pc/pc.h"

namespace host {

class ModeAnswer final : public pc::Host {
 public:
  // w x h: the mode to answer with; 0 x 0 only watches which mode the dialogue leads to.
  ModeAnswer(pc::Host* inner, int w, int h) : inner_(inner), want_w_(w), want_h_(h) {}

  uint64_t ticks() override { return inner_->ticks(); }
  uint32_t time_of_day() override { return inner_->time_of_day(); }
  void pump() override;
  void halt(bool for_key) override { inner_->halt(for_key); }
  void delay(unsigned ms) override { inner_->delay(ms); }
  void present() override;
  void write_stdout(const char* s, size_t n) override;
  void write_console(const char* s, size_t n) override { inner_->write_console(s, n); }
  int console_getch() override { return inner_->console_getch(); }
  void ended() override { inner_->ended(); }

  // After the dialogue: the size of the graphics mode the program then set.
  bool chosen(int* w, int* h) const;
  // Told the size of the mode the player chose (not the one this typed) as soon as the
  // program set it.
  void (*player_chose)(int w, int h) = nullptr;
  // The mode asked for was not in the list: the dialogue was left to the player.
  bool missed() const { return missed_; }

 private:
  void watch_mode();

  pc::Host* inner_;
  int want_w_, want_h_;
  std::string line_;       // the text of the line being written
  int number_ = -1;        // the number of the listed mode asked for
  bool asked_ = false;     // the prompt came
  bool answered_ = false;  // typed once; a second prompt is the player's
  bool missed_ = false;
  std::string typed_;  // digits and Enter still to type
  int chosen_w_ = 0, chosen_h_ = 0;
};

}  // namespace host
