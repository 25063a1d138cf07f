/*
 * Runs the keyboard and mouse input unit on an emulated PC. Tests post raw scan codes, motion or
 * buttons, let a safe point deliver them to the handlers that input_init installed, then compare
 * the codes drained from the queue. The fixture initialises input on a fresh machine and shuts it
 * down before that machine goes. Tests that need another configuration or previous handler shut
 * input down first and call input_init again afterwards. The unit's settings and accumulators are
 * globals, so a test sets the codes and step sizes it needs after input_init, which zeroes them.
 */
#include "input/input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "input/internal.h"
#include "support/machine.h"

namespace {

using Codes = std::vector<uint8_t>;

class Input : public ::testing::Test {
 protected:
  void boot(pc::Config config = {}) {
    // make_unique runs before the assignment destroys the old object, so without this reset two
    // machines would exist for a moment.
    machine_.reset();  // one machine at a time
    machine_ = std::make_unique<test::Machine>(config);
  }
  void SetUp() override {
    boot();
    ASSERT_EQ(input_init(), 1);
  }
  void TearDown() override {
    input_shutdown();
    machine_.reset();
  }

  // Posts the whole list before a single safe point, so the codes reach the handler in order as
  // one batch.
  static void keys(std::initializer_list<uint8_t> scan_codes) {
    for (uint8_t s : scan_codes) pc::post_scan_code(s);
    pc::safe_point();
  }
  static void move(int16_t dx, int16_t dy) {
    pc::post_mouse_motion(dx, dy);
    pc::safe_point();
  }
  // Everything queued, oldest first.
  static Codes drain() {
    // test_key has to guard each get_key, because get_key waits for a key when the queue is empty.
    Codes codes;
    while (test_key()) codes.push_back(get_key());
    return codes;
  }
  // The main menu's and the play loop's pointer settings with step size d.
  static void pointer_settings(int16_t d) {
    input_pos_up_code = 0x88;
    input_pos_dn_code = 0x82;
    input_pos_lf_code = 0x84;
    input_pos_rt_code = 0x86;
    // Arrow distance and divisor are equal, so from an accumulator of 0 an arrow key gives exactly
    // one step and leaves 0 again.
    input_arrow_dx = input_arrow_dy = input_x_div = input_y_div = d;
  }
  // The title screen's arrow codes; no pointer steps.
  static void arrow_settings() {
    input_up_arrow_code = 0x88;
    input_dn_arrow_code = 0x82;
    input_lf_arrow_code = 0x84;
    input_rt_arrow_code = 0x86;
  }

  std::unique_ptr<test::Machine> machine_;
};

Codes text(const std::string& s) {
  return Codes(s.begin(), s.end());
}

// The cases share one input_init, so state left by one row would reach the next. Each row must
// therefore end with shift released, which the input_shift check enforces.
TEST_F(Input, ScanCodesTranslate) {
  arrow_settings();
  struct Case {
    const char* what;
    std::initializer_list<uint8_t> scan_codes;
    Codes expected;
  };
  const Case cases[] = {
      {"number row", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, text("1234567890-=")},
      {"shifted number row",
       {0x2A, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xAA},
       text("!@#$%^&*()_+")},
      {"letters and punctuation",
       {0x10, 0x1A, 0x1B, 0x1E, 0x27, 0x28, 0x29, 0x2B, 0x2C, 0x35},
       text("q[]a;'`\\z/")},
      {"shifted letters and punctuation",
       {0x36, 0x10, 0x1A, 0x1B, 0x1E, 0x27, 0x28, 0x29, 0x2B, 0x2C, 0x35, 0xB6},
       text("Q{}A:\"~|Z?")},
      {"control keys", {0x01, 0x0E, 0x0F, 0x1C, 0x39}, {0x1B, 0x08, 0x09, 0x0D, ' '}},
      {"function keys", {0x3B, 0x44, 0x57, 0x58}, {0xF1, 0xFA, 0xFB, 0xFC}},
      {"keypad without shift",
       {0x47, 0x49, 0x4C, 0x4F, 0x51, 0x52, 0x53, 0x37, 0x4A, 0x4E},
       {0x87, 0x89, 0x85, 0x81, 0x83, 0x80, 0x8A, '*', '-', '+'}},
      {"keypad with shift", {0x2A, 0x47, 0x4C, 0x51, 0x52, 0x53, 0xAA}, text("7530.")},
      {"shift + keypad 8 is a digit", {0x2A, 0x48, 0xAA, 0x48}, {'8', 0x88}},
      {"grey up with or without shift", {0xE0, 0x48, 0x2A, 0xE0, 0x48, 0xAA}, {0x88, 0x88}},
      {"grey keys",
       {0xE0, 0x1C, 0xE0, 0x35, 0xE0, 0x47, 0xE0, 0x53, 0xE0, 0x50, 0xE0, 0x4D},
       {0x0D, '/', 0x87, 0x8A, 0x82, 0x86}},
      {"releases queue nothing", {0x9E, 0xE0, 0xC8, 0x1E}, text("a")},
      {"E0 2A changes nothing", {0xE0, 0x2A, 0x10}, text("q")},
      {"E0 AA keeps a held shift", {0x2A, 0xE0, 0xAA, 0x10, 0xAA}, text("Q")},
      {"either shift release ends shift", {0x2A, 0x36, 0xB6, 0x10}, text("q")},
      {"Pause sequence", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      {"lock, control and alt keys", {0x3A, 0x45, 0x46, 0x1D, 0x38, 0x1E}, text("a")},
  };
  for (const Case& c : cases) {
    keys(c.scan_codes);
    EXPECT_EQ(drain(), c.expected) << c.what;
    EXPECT_EQ(input_shift, 0) << c.what;
  }
}

// Clearing carry on function 4Fh tells the BIOS to discard the key. This must hold for presses,
// releases, prefixes and even 0, or the BIOS would process the key as well.
TEST_F(Input, EveryScanCodeIsDroppedByTheBios) {
  for (uint16_t s : {0x1E, 0x9E, 0x2A, 0xE0, 0xE1, 0x00}) {
    pc::Regs r;
    // AH selects the function and AL carries the scan code, so 0x1E becomes 0x4F1E.
    r.ax = uint16_t(0x4F00 | s);
    // Carry starts set, so finding it clear proves that the handler cleared it.
    r.carry = true;
    input_keyboard_intercept(r);
    EXPECT_FALSE(r.carry) << s;
  }
}

pc::Regs seen_by_old_int15;
// Saves the registers as they arrived, then changes BX and carry, so the test can check both what
// was passed on and that the results return to the caller.
void fake_old_int15(pc::Regs& r) {
  seen_by_old_int15 = r;
  r.bx = 0x1234;
  r.carry = true;
}

TEST_F(Input, OtherFunctionsChainToThePreviousHandler) {
  // SetUp has already hooked the vector. Input must let go of it first, so that the next
  // input_init finds the fake as the previous handler.
  input_shutdown();
  pc::dos_set_vector(0x15, fake_old_int15);
  ASSERT_EQ(input_init(), 1);
  ASSERT_EQ(pc::dos_get_vector(0x15), input_keyboard_intercept);

  pc::Regs r;
  r.ax = 0xC000;
  input_keyboard_intercept(r);
  EXPECT_EQ(seen_by_old_int15.ax, 0xC000);
  EXPECT_EQ(r.bx, 0x1234);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(input_queue_count, 0);
}

// With 25 presses and room for 20, the last five letters (x c v b n) are lost and the older codes
// stay untouched. A full queue also makes put_key return 0.
TEST_F(Input, QueueKeepsTheFirstTwentyInOrder) {
  // 25 letters: q w e r t y u i o p a s d f g h j k l z x c v b n.
  const uint8_t scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                           0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                           0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31};
  for (uint8_t s : scans) pc::post_scan_code(s);
  pc::safe_point();
  EXPECT_EQ(input_queue_count, 20);
  EXPECT_EQ(put_key('!'), 0);
  EXPECT_EQ(drain(), text("qwertyuiopasdfghjklz"));

  // The ring wraps: the head and tail now stand at 0 again after 20 codes.
  keys({0x2D, 0x2E});
  EXPECT_EQ(put_key('#'), 1);
  EXPECT_EQ(put_key(0), 1);  // accepted, but 0 is never stored
  EXPECT_EQ(drain(), text("xc#"));
}

TEST_F(Input, GetKeyWaitsForTheNextKey) {
  pc::post_scan_code(0x1E);  // arrives at the wait's first safe point
  // Nothing has been delivered yet, so this returns only because get_key runs safe points while it
  // waits.
  EXPECT_EQ(get_key(), 'a');
  EXPECT_EQ(test_key(), 0);
}

TEST_F(Input, ArrowsWithPointerSettingsGiveOneStepEach) {
  pointer_settings(40);
  keys({0x48, 0x48, 0xE0, 0x48, 0x50, 0x4B, 0xE0, 0x4D});
  // The grey up key, sent as E0 48, steps like the keypad one. Each arrow adds 40 and its step
  // takes 40 off, so both accumulators end at 0.
  EXPECT_EQ(drain(), (Codes{0x88, 0x88, 0x88, 0x82, 0x84, 0x86}));
  EXPECT_EQ(input_x_pos, 0);
  EXPECT_EQ(input_y_pos, 0);
}

// Steps are taken until the accumulator is within half a step of 0, here -2 to 2. Moving 10 gives
// two steps and leaves 2; -3 more leaves -1 with no step; -2 more makes -3, which steps left and
// leaves 1.
TEST_F(Input, MouseMotionBecomesPointerSteps) {
  pointer_settings(4);
  move(10, 0);
  EXPECT_EQ(drain(), (Codes{0x86, 0x86}));
  EXPECT_EQ(input_x_pos, 2);
  move(-3, 0);
  EXPECT_EQ(drain(), Codes{});
  EXPECT_EQ(input_x_pos, -1);
  move(-2, 0);
  EXPECT_EQ(drain(), Codes{0x84});
  EXPECT_EQ(input_x_pos, 1);

  // Forward (negative mickeys) is up; the vertical steps come first.
  move(-5, -9);
  EXPECT_EQ(drain(), (Codes{0x88, 0x88, 0x84}));
  EXPECT_EQ(input_y_pos, 1);
  EXPECT_EQ(input_x_pos, 0);
}

// Half of 3 rounds down to 1, so the second mickey already steps and leaves 1 on the other side.
// From there it takes three more mickeys to get past the limit again.
TEST_F(Input, OddStepSizeStepsAfterTwoThenEveryThree) {
  pointer_settings(3);
  std::vector<int> steps_at;
  for (int mickeys = 1; mickeys <= 9; mickeys++) {
    move(0, 1);
    for (uint8_t code : drain()) {
      EXPECT_EQ(code, 0x82);
      steps_at.push_back(mickeys);
    }
  }
  EXPECT_EQ(steps_at, (std::vector<int>{2, 5, 8}));
}

TEST_F(Input, EvenStepSizeArrowFromMinusHalfQueuesNothing) {
  pointer_settings(4);
  move(-2, 2);  // both accumulators at -2, no step
  EXPECT_EQ(input_x_pos, -2);
  EXPECT_EQ(input_y_pos, -2);
  // Right and up each add 4 to -2, giving 2. That is exactly half a step and not past it, so no
  // code is queued.
  keys({0x4D, 0x48});
  EXPECT_EQ(drain(), Codes{});
  EXPECT_EQ(input_x_pos, 2);
  EXPECT_EQ(input_y_pos, 2);
  // 2 + 4 = 6 is past the limit; one step brings it back to 2.
  keys({0x4D});  // now past the half step
  EXPECT_EQ(drain(), Codes{0x86});
  EXPECT_EQ(input_x_pos, 2);
}

TEST_F(Input, TitleSettingsGiveArrowCodesAndNoSteps) {
  arrow_settings();
  input_lmb_press = 0xB1;
  input_rmb_press = 0xB2;
  keys({0x48, 0x50, 0x4B, 0x4D});
  move(300, -200);
  pc::post_mouse_button(0, true);
  // No release code is set, so this event adds nothing to the expected list.
  pc::post_mouse_button(0, false);
  pc::post_mouse_button(1, true);
  pc::safe_point();
  EXPECT_EQ(drain(), (Codes{0x88, 0x82, 0x84, 0x86, 0xB1, 0xB2}));

  // With divisors 0 the accumulators keep all the motion.
  int16_t x, y;
  read_position(&x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  // Returns the same values as read_position but also zeroes the accumulators, as the next read
  // shows.
  rread_position(&x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  read_position(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

// Calls the handler directly with event masks: 0x02 and 0x04 are left press and release, 0x08 and
// 0x10 the right ones. 0x1E holds all four, and the codes come out from the lowest bit up.
TEST_F(Input, ButtonEventsQueueInMaskOrder) {
  input_lmb_press = 'a';
  input_lmb_release = 'b';
  input_rmb_press = 'c';
  input_rmb_release = 'd';
  input_mouse_event(0x06);
  EXPECT_EQ(drain(), text("ab"));
  input_mouse_event(0x1E);
  EXPECT_EQ(drain(), text("abcd"));
  input_mouse_event(0x18);
  EXPECT_EQ(drain(), text("cd"));
}

TEST_F(Input, InitDiscardsCodesAndZeroesSettings) {
  pointer_settings(4);
  input_lmb_press = ' ';
  keys({0x2A, 0x1E, 0x1F, 0xE0});  // shift held, prefix pending
  // 3 is past half of 4, so this queues one step as the third code and leaves x at -1, giving
  // input_init an accumulator to clear.
  move(3, 0);
  ASSERT_EQ(input_queue_count, 3);

  // Called again without a shutdown: it has to reset the state while keeping the installed
  // handlers.
  ASSERT_EQ(input_init(), 1);
  EXPECT_EQ(test_key(), 0);
  EXPECT_EQ(input_x_div, 0);
  EXPECT_EQ(input_arrow_dx, 0);
  EXPECT_EQ(input_lmb_press, 0);
  EXPECT_EQ(input_pos_rt_code, 0);
  EXPECT_EQ(input_x_pos, 0);
  // Shift and the prefix are gone, the handlers stayed.
  keys({0x1E});
  // A shift still held would give 'A' here.
  EXPECT_EQ(drain(), text("a"));
  EXPECT_EQ(pc::dos_get_vector(0x15), input_keyboard_intercept);
  EXPECT_EQ(input_mouse_present, 1);
}

void other_mouse_handler(uint16_t) {}

TEST_F(Input, ShutdownPutsTheVectorsBack) {
  input_shutdown();
  // A new machine after the shutdown, so the vector read next is the machine's own and not one
  // left by SetUp.
  boot();
  const pc::IntVector before = pc::dos_get_vector(0x15);
  ASSERT_EQ(input_init(), 1);
  EXPECT_EQ(input_old_int15, before);
  EXPECT_EQ(input_init_done, 1);
  // Without a press code a button event would queue nothing even with the handler still installed,
  // and the check after shutdown would prove nothing.
  input_lmb_press = 'x';

  input_shutdown();
  EXPECT_EQ(pc::dos_get_vector(0x15), before);
  EXPECT_EQ(input_old_int15, nullptr);
  EXPECT_EQ(input_init_done, 0);
  // Neither handler receives anything any more.
  pc::post_scan_code(0x1E);
  pc::post_mouse_button(0, true);
  pc::safe_point();
  EXPECT_EQ(input_queue_count, 0);
  // A second call changes nothing, not even a mouse handler installed since.
  pc::mouse_swap_handler(0x02, other_mouse_handler, nullptr, nullptr);
  input_shutdown();
  EXPECT_EQ(pc::dos_get_vector(0x15), before);
  uint16_t mask = 0;
  pc::MouseHandler handler = nullptr;
  // Swapping in an empty handler hands back the mask and handler that were installed, which is how
  // the test reads them.
  pc::mouse_swap_handler(0, nullptr, &mask, &handler);
  EXPECT_EQ(handler, other_mouse_handler);
  EXPECT_EQ(mask, 0x02);
}

// A refusal must leave no trace: input_init returns 0 after printing its message, the vector is
// unchanged, and a posted key queues nothing.
TEST_F(Input, RefusedWithoutTheKeyboardIntercept) {
  input_shutdown();
  pc::Config config;
  config.kbd_intercept = false;
  boot(config);
  const pc::IntVector before = pc::dos_get_vector(0x15);
  EXPECT_EQ(input_init(), 0);
  EXPECT_EQ(machine_->stdout_text(), "\nERROR:  BIOS Keyboard Intercept not supported\n\n");
  EXPECT_EQ(input_init_done, 0);
  EXPECT_EQ(pc::dos_get_vector(0x15), before);
  pc::post_scan_code(0x1E);
  pc::safe_point();
  EXPECT_EQ(input_queue_count, 0);
}

// Only the keyboard is required. A missing mouse shows in input_mouse_present, while input_init
// still succeeds and keys work.
TEST_F(Input, NoMouseIsNoError) {
  input_shutdown();
  pc::Config config;
  config.mouse = false;
  boot(config);
  EXPECT_EQ(input_init(), 1);
  EXPECT_EQ(input_mouse_present, 0);
  keys({0x1E});
  EXPECT_EQ(drain(), text("a"));
}

}  // namespace

namespace {

// What get_key gives for each code queued, with the pointing event taken beside it.
std::string taken() {
  std::string out;
  while (test_key()) {
    const uint8_t code = get_key();
    int16_t x, y;
    // Belongs to the code just taken, so it must follow get_key. A negative result means the code
    // has no place, 0 is a move and anything else a press.
    const int16_t press = input_take_point(&x, &y);
    char buf[32];
    if (press < 0) {
      std::snprintf(buf, sizeof buf, "%02X ", code);
    } else {
      std::snprintf(buf, sizeof buf, "%s%d,%d ", press ? "press" : "move", x, y);
    }
    out += buf;
  }
  // Drops the trailing space; pop_back on an empty string would be undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace

TEST_F(Input, DirectPointingQueuesOneCodePerEventWithItsPlace) {
  struct Case {
    const char* what;
    uint8_t point_code;
    std::function<void()> events;
    const char* expect;
  };
  const uint16_t down = pc::mouse_button_bit(0, true), up = pc::mouse_button_bit(0, false);
  const Case cases[] = {
      {"moves and a press, in order", input_pointing,
       [=] {
         pc::post_mouse_point(10, 20);
         pc::post_mouse_point(-3, 199, down);
         pc::post_mouse_point(-3, 199, up);
       },
       "move10,20 press-3,199"},
      {"keys and pointing keep their order", input_pointing,
       [=] {
         // A safe point delivers waiting scan codes before mouse events, so without the one after
         // the press, 73 would come out ahead of press5,6.
         pc::post_scan_code(0x1E);
         pc::safe_point();
         pc::post_mouse_point(5, 6, down);
         pc::safe_point();
         pc::post_scan_code(0x1F);
       },
       "61 press5,6 73"},
      {"the right button stays a button", input_pointing,
       [] { pc::post_mouse_point(1, 2, pc::mouse_button_bit(1, true)); }, "72"},
      {"without the code a press is the left button and a move nothing", 0,
       [=] {
         // With a point code of 0 the press queues input_lmb_press instead, 'l' or 6C.
         pc::post_mouse_point(1, 2);
         pc::post_mouse_point(1, 2, down);
       },
       "6C"},
      // A press and 19 keys fill the queue; the move after them is lost, and the places
      // stay with their codes.
      {"a full queue loses the event and keeps the places", input_pointing,
       [=] {
         pc::post_mouse_point(7, 8, down);
         pc::post_mouse_point(7, 8, up);
         pc::safe_point();
         for (int i = 0; i < 19; i++) pc::post_scan_code(0x1E);
         pc::post_mouse_point(9, 9);
       },
       "press7,8 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the queue and zeroes the settings left by the previous case, so the codes below have
    // to be set after it.
    input_init();
    input_point_code = c.point_code;
    input_lmb_press = 'l';
    input_rmb_press = 'r';
    c.events();
    pc::safe_point();
    EXPECT_EQ(taken(), c.expect);
  }
  // Function 03h: the place and the buttons held; relative motion does not move it.
  pc::post_mouse_point(40, 50, down);
  pc::post_mouse_motion(3, 3);
  pc::safe_point();
  uint16_t buttons;
  int16_t x, y;
  pc::mouse_position(&buttons, &x, &y);
  EXPECT_EQ(buttons & 1, 1);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  pc::post_mouse_point(41, 50, up);
  pc::safe_point();
  pc::mouse_position(&buttons, &x, &y);
  EXPECT_EQ(buttons & 1, 0);
  EXPECT_EQ(x, 41);
}

// input_as_button turns a move into 0 and a press into the left button's code, here 0x0D, and
// passes an ordinary key through unchanged.
TEST_F(Input, APressIsTheLeftButtonWhereNothingIsSelected) {
  input_init_steps(0x0D, 4);
  pc::post_mouse_point(1, 1);
  pc::post_mouse_point(1, 1, pc::mouse_button_bit(0, true));
  pc::safe_point();
  pc::post_scan_code(0x1E);
  pc::safe_point();
  Codes codes;
  while (test_key()) codes.push_back(input_as_button(get_key()));
  EXPECT_EQ(codes, (Codes{0, 0x0D, 'a'}));
}
