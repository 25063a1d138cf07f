// Safe points: timer ticks, scan codes and mouse events, in that order; virtual time.
#include "support/machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/headless/headless.h"
#include "run/clock.h"

namespace {

std::string events;  // what the handlers saw, in order
int ticks_seen = 0;

template <typename... Args>
void note(const char* fmt, Args... args) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, args...);
  events += buf;
}

void on_tick(pc::Regs&) {
  ++ticks_seen;
  events += "T";
}

void on_int15(pc::Regs& r) {
  if ((r.ax >> 8) != 0x4F) return;
  uint8_t code = uint8_t(r.ax);
  note("K%d ", code);
  if (code != 0x10) r.carry = false;  // consumes all but one code
}

void on_mouse(uint16_t mask) {
  int16_t dx, dy;
  pc::mouse_motion(&dx, &dy);
  note("M%d:%d,%d ", mask, dx, dy);
}

struct Handlers : ::testing::Test {
  void SetUp() override {
    events.clear();
    ticks_seen = 0;
  }
  void install() {
    pc::dos_set_vector(0x1C, on_tick);
    pc::dos_set_vector(0x15, on_int15);
    uint16_t old_mask;
    pc::MouseHandler old;
    ASSERT_EQ(pc::mouse_reset(), 0xFFFF);
    pc::mouse_swap_handler(0x1F, on_mouse, &old_mask, &old);
    EXPECT_EQ(old, nullptr);
  }
};

TEST_F(Handlers, SafePointDeliversTicksThenScanCodesThenMouse) {
  test::Machine m;
  install();
  pc::post_mouse_motion(3, -2);
  pc::post_scan_code(0x1E);
  pc::post_mouse_button(0, true);
  pc::post_scan_code(0x9E);
  pc::post_mouse_button(1, false);
  pc::halt();
  pc::halt();  // the second tick comes with no input
  EXPECT_EQ(events, "TK30 K158 M1:3,-2 M2:0,0 M16:0,0 T");
  EXPECT_FALSE(pc::input_pending());
}

TEST_F(Handlers, MaskSelectsMouseEventsAndMotionAccumulates) {
  test::Machine m;
  install();
  uint16_t old_mask;
  pc::MouseHandler old;
  pc::mouse_swap_handler(0x02, on_mouse, &old_mask, &old);
  EXPECT_EQ(old_mask, 0x1F);
  EXPECT_EQ(old, on_mouse);
  pc::post_mouse_motion(5, 1);
  pc::post_mouse_motion(-2, 4);
  pc::post_mouse_button(0, false);
  pc::safe_point();
  EXPECT_EQ(events, "");
  pc::post_mouse_button(0, true);
  pc::safe_point();
  EXPECT_EQ(events, "M2:3,5 ");  // counters kept the motion the handler never saw
}

TEST_F(Handlers, PlacedEventsMoveTheCursorThatFunction03hReads) {
  test::Machine m;
  install();
  pc::post_mouse_point(100, 50, pc::mouse_button_bit(0, true));
  pc::post_mouse_point(101, 52);
  pc::safe_point();
  EXPECT_EQ(events, "M130:0,0 ") << "a handler of the five events has the press, not the move";
  events.clear();
  pc::mouse_swap_handler(0x1F | pc::mouse_placed, on_mouse, nullptr, nullptr);
  pc::post_mouse_point(7, 8, pc::mouse_button_bit(1, true));
  pc::post_mouse_motion(3, 0);  // mickeys leave the cursor where it is
  pc::post_mouse_point(1, 1);
  pc::post_mouse_point(2, 2);  // moves not yet delivered are one
  pc::post_mouse_point(7, 8);
  pc::safe_point();
  EXPECT_EQ(events, "M136:0,0 M1:3,0 M128:0,0 ");
  pc::Regs r;
  r.ax = 3;
  pc::dos_get_vector(0x33)(r);
  EXPECT_EQ(r.bx, 3);  // both buttons down
  EXPECT_EQ(r.cx, 7);
  EXPECT_EQ(r.dx, 8);
}

TEST_F(Handlers, UnconsumedScanCodeIsDroppedAndOrderKept) {
  test::Machine m;
  install();
  for (uint8_t c : {0x10, 0x11, 0x90, 0x91}) pc::post_scan_code(c);
  pc::safe_point();
  EXPECT_EQ(events, "K16 K17 K144 K145 ");
  events.clear();
  pc::safe_point();
  EXPECT_EQ(events, "") << "a code left with carry set is not delivered again";
}

TEST_F(Handlers, DefaultVectorsAndConfiguration) {
  for (bool intercept : {true, false}) {
    pc::Config c;
    c.kbd_intercept = intercept;
    c.mouse = !intercept;
    test::Machine m(c);
    ASSERT_NE(pc::dos_get_vector(0x1C), nullptr);
    ASSERT_NE(pc::dos_get_vector(0x15), nullptr);
    EXPECT_EQ(pc::dos_get_vector(0x33) != nullptr, !intercept);
    EXPECT_EQ(pc::mouse_reset(), intercept ? 0 : 0xFFFF);
    const uint8_t* table = nullptr;
    ASSERT_TRUE(pc::bios_system_config(&table));
    EXPECT_EQ((table[5] & 0x10) != 0, intercept);
    pc::Regs r;
    r.ax = 0x4F1E;
    r.carry = true;
    pc::dos_get_vector(0x15)(r);
    EXPECT_TRUE(r.carry) << "the BIOS keeps the key";
  }
}

TEST_F(Handlers, EachTickIsDeliveredOnceEvenAfterAJump) {
  test::Machine m;
  install();
  // A tick lasts 65536 / 1193182 s = 54.925 ms: 549 ms hold 9 ticks, 550 ms hold 10.
  pc::dos_delay(549);
  EXPECT_EQ(m.ticks(), 9u);
  EXPECT_EQ(ticks_seen, 9);
  pc::safe_point();
  EXPECT_EQ(ticks_seen, 9);
  pc::dos_delay(1);
  EXPECT_EQ(ticks_seen, 10);
}

TEST(VirtualTime, HaltJumpsToTheNextTickAndDelayMovesByMilliseconds) {
  test::Machine m;
  EXPECT_EQ(m.ticks(), 0u);
  pc::safe_point();
  EXPECT_EQ(m.ticks(), 0u) << "time stands still unless the program halts or delays";
  pc::halt();
  EXPECT_EQ(m.ticks(), 1u);
  pc::dos_delay(27);  // less than half a tick
  EXPECT_EQ(m.ticks(), 1u);
  pc::halt();  // from 1.49 to the start of tick 2, not a whole tick further
  EXPECT_EQ(m.ticks(), 2u);
  pc::dos_delay(54);
  EXPECT_EQ(m.ticks(), 2u) << "54 ms is just under a tick";
  pc::dos_delay(1);
  EXPECT_EQ(m.ticks(), 3u);
}

TEST(VirtualTime, TimeOfDayStartsAtClockAndWrapsAtMidnight) {
  host::Script none;
  host::HeadlessOptions o;
  o.clock = host::ticks_per_day - 2;
  host::HeadlessHost h(none, o);
  pc::boot({}, &h);
  EXPECT_EQ(pc::bios_ticks(), 1573038u);
  pc::halt();
  EXPECT_EQ(pc::bios_ticks(), 1573039u);
  pc::halt();
  EXPECT_EQ(pc::bios_ticks(), 0u);
  pc::teardown();
}

TEST(VirtualTime, ScriptCommandsWaitForVirtualTime) {
  test::Machine m({}, "key a\nwait 3\nkey b\n");
  events.clear();
  pc::dos_set_vector(0x15, on_int15);
  pc::safe_point();
  EXPECT_EQ(events, "K30 K158 ");
  for (int i = 0; i < 2; ++i) pc::halt();
  EXPECT_EQ(events, "K30 K158 ");
  pc::halt();
  EXPECT_EQ(m.ticks(), 3u);
  EXPECT_EQ(events, "K30 K158 K48 K176 ");
}

}  // namespace

namespace {

// The process's open descriptors; -1 where the system does not list them.
int open_fds() {
#ifdef __linux__
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n += !e.is_directory();
  return n;
#else
  return -1;
#endif
}

// Each machine creates the file held, which it can only while the last one's hold is gone.
TEST(Teardown, LeavesNoFilesMappingsOrBlocksBehind) {
  { test::Machine warm; }  // the first Machine also sets up the test's directory
  int before = open_fds();
  for (int i = 0; i < 3; ++i) {
    test::Machine m;
    ASSERT_GE(pc::dos_create("LEFT.OPEN"), 0);
    ASSERT_NE(pc::farmalloc(100), nullptr);  // ASan reports it if teardown does not free it
    ASSERT_EQ(pc::vbe_set_mode(0x101), pc::vbe_ok);
    if (before >= 0) {
      EXPECT_GT(open_fds(), before);
    }
  }
  EXPECT_EQ(open_fds(), before);
}

}  // namespace
