/*
 * Reads the program's standard output line by line for the mode list, keeps the number of the
 * wanted size, and at the prompt queues that number and Enter, which the next pump posts as scan
 * codes. From the prompt on, pump and present look for the first graphics screen and record its
 * size once.
 */
#include "run/mode_answer.h"

#include <cstdio>

#include "run/pckeys.h"

namespace host {

namespace {

constexpr char prompt[] = "Enter mode number to use: ";
constexpr uint8_t enter_code = 0x1C;

}  // namespace

void ModeAnswer::write_stdout(const char* s, size_t n) {
  inner_->write_stdout(s, n);
  for (size_t i = 0; i < n; ++i) {
    if (s[i] != '\n') {
      if (line_.size() < 200) line_ += s[i];
      continue;
    }
    // "* Mode 3:  1024 x  768 pixels  Super VGA mode"
    int number, w, h;
    size_t at = line_.find("Mode ");
    if (at != std::string::npos &&
        std::sscanf(line_.c_str() + at, "Mode %d: %d x %d", &number, &w, &h) == 3 && w == want_w_ &&
        h == want_h_ && number_ < 0) {
      number_ = number;
    }
    line_.clear();
  }
  // The prompt ends without a newline, so the unfinished line is compared after each write; a
  // prompt split over several writes adds up in line_.
  if (line_ != prompt) return;
  asked_ = true;
  if (answered_ || want_w_ <= 0) return;
  answered_ = true;
  if (number_ < 0) {
    missed_ = true;
    std::fprintf(stderr, "tavo: no mode %dx%d in the list: choose one\n", want_w_, want_h_);
    return;
  }
  typed_ = std::to_string(number_) + "\n";
}

void ModeAnswer::pump() {
  inner_->pump();
  // Typed at the next safe point, as keys that came then.
  for (char c : typed_) {
    PcKey key = c == '\n' ? enter_code : key_labelled(char32_t(c));
    ScanCodes down = make_codes(key), up = break_codes(key);
    for (int i = 0; i < down.count; ++i) pc::post_scan_code(down.code[i]);
    for (int i = 0; i < up.count; ++i) pc::post_scan_code(up.code[i]);
  }
  typed_.clear();
  watch_mode();
}

void ModeAnswer::present() {
  watch_mode();
  inner_->present();
}

void ModeAnswer::watch_mode() {
  if (!asked_ || chosen_w_ > 0) return;
  pc::Screen s = pc::screen();
  if (!s.graphics) return;
  chosen_w_ = s.width;
  chosen_h_ = s.height;
  // Not called when the typed answer led here. With a wanted size of 0 x 0 answered_ stays false,
  // so the choice counts as the player's.
  if (player_chose && (!answered_ || missed_)) player_chose(chosen_w_, chosen_h_);
}

bool ModeAnswer::chosen(int* w, int* h) const {
  if (chosen_w_ <= 0) return false;
  *w = chosen_w_;
  *h = chosen_h_;
  return true;
}

}  // namespace host
