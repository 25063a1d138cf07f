/*
 * Turns pad presses into the scan codes of typed_codes, with on_ and shown_ carrying the state
 * from one press to the next.
 */
#include "run/pad_typing.h"

#include "run/pckeys.h"

namespace host {

namespace {

void type(char32_t c, std::vector<uint8_t>* codes) {
  ScanCodes s = typed_codes(c);
  codes->insert(codes->end(), s.code, s.code + s.count);
}

}  // namespace

bool PadTyping::press(PadControl control, std::vector<uint8_t>* codes) {
  if (control == PadControl::north) {
    on_ = !on_;
    // stop() leaves shown_ as it was, so turning typing on has to clear it, or the first Up would
    // send a Backspace.
    shown_ = -1;
    return true;
  }
  if (!on_) return false;
  switch (control) {
    case PadControl::up:
    case PadControl::down: {
      // Down adds 35 rather than taking 1 away, which keeps the remainder from going negative:
      // from 'A' (0), 35 % 36 gives '9'.
      int step = control == PadControl::up ? 1 : character_count - 1;
      if (shown_ < 0) {
        shown_ = control == PadControl::up ? 0 : character_count - 1;
      } else {
        type(8, codes);
        shown_ = (shown_ + step) % character_count;
      }
      type(char32_t(characters[shown_]), codes);
      return true;
    }
    case PadControl::right:
    case PadControl::south:
      // A shown character was typed already, so keeping it sends nothing.
      if (shown_ < 0) type(' ', codes);
      shown_ = -1;
      return true;
    case PadControl::left:
    case PadControl::east:
      type(8, codes);
      shown_ = -1;
      return true;
    case PadControl::start:
      type(13, codes);
      on_ = false;
      shown_ = -1;
      return true;
    default:
      return true;  // nothing else types
  }
}

}  // namespace host
