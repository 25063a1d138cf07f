// A gamepad that types, for the prompts a pad cannot answer otherwise (a name in the high
// scores). North (Y) turns typing on; then Up and Down put the next or previous character
// at the prompt's cursor, as a Backspace and the character's key when one is shown there
// already, so the game's own prompt shows the choice; Right or South (A) keeps it and goes
// on (a space where none was chosen), East (B) or Left erases, Start gives Enter and ends
// typing, North again ends it. Every press becomes the keys' scan codes.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

enum class PadControl { up, down, left, right, south, east, start, back, north };

class PadTyping {
 public:
  bool on() const { return on_; }
  // A control pressed: true when typing takes it (a press of North always), with the scan
  // codes to send added to *codes; false leaves it to the pad's usual meaning.
  bool press(PadControl control, std::vector<uint8_t>* codes);
  void stop() { on_ = false; }

  static constexpr char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr int character_count = sizeof characters - 1;

 private:
  bool on_ = false;
  int shown_ = -1;  // the character at the cursor, not yet kept; -1: none
};

}  // namespace host
