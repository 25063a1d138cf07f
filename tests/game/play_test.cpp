/*
 * Plays whole games on an emulated PC and checks screen, score and clock from inside the timer
 * interrupt. A test passes a list of steps to play(), whose call of play_game returns only when
 * the game is over, so script_timer runs the steps meanwhile, at most one per tick. A step posts
 * keys, clicks or pointing, and a later one checks the effect, once the game has had time to act
 * on it. Script, position and palette record are globals shared by the handler and the tests;
 * SetUp resets them, and each test plays one game.
 */
#include "game/play.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/clock.h"
#include "game/colors.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "run/touch.h"
#include "support/machine.h"

namespace {

// Scan codes.
constexpr uint8_t sc_space = 0x39, sc_p = 0x19, sc_m = 0x32;
using Key = std::vector<uint8_t>;
// The arrows are extended keys, sent as the prefix 0xE0 and then the code, so a key has to be a
// sequence of bytes.
const Key sc_right = {0xE0, 0x4D}, sc_left = {0xE0, 0x4B}, sc_up = {0xE0, 0x48},
          sc_down = {0xE0, 0x50};

// One step of a game's script runs on a timer tick; it returns true when done, and the
// next step runs on a later tick.
using Step = std::function<bool()>;

// The script being played and the index of the step to run next; the index equals steps.size()
// once the script is through.
std::vector<Step> steps;
size_t next_step;
uint32_t ticks_seen;
std::string palettes;  // the palette shown at each tick, runs collapsed: S show, H hide

// The DAC keeps 6 bits per component, so the 8-bit palette values lose their low two bits before
// the comparison: 255 is read back as 63.
char palette_shown() {
  uint8_t dac[768];
  pc::dac_read_all(dac);
  auto same = [&](const PALETTE pal) {
    for (int i = 0; i < 256; i++)
      if (dac[3 * i] != pal[i].red >> 2 || dac[3 * i + 1] != pal[i].green >> 2 ||
          dac[3 * i + 2] != pal[i].blue >> 2)
        return false;
    return true;
  };
  // A '?' also goes into the palettes record, so a test that expects "SHSH" fails if some tick
  // finds neither palette loaded.
  return same(show_pal) ? 'S' : same(hide_pal) ? 'H' : '?';
}

// Stands in for the game's own handler and calls it first, so the game's time goes on and a step
// sees the counts of its own tick.
void script_timer(pc::Regs& r) {
  timer(r);
  ticks_seen++;
  const char p = palette_shown();
  if (palettes.empty() || palettes.back() != p) palettes += p;
  if (next_step < steps.size()) {
    // A step that returns false keeps its place and is called again on the next tick, which is how
    // the waiting steps work.
    if (steps[next_step]()) next_step++;
  } else if (ticks_seen > 50000) {
    // A game that does not end: leave it from whatever state it is in.
    if (ticks_seen == 50001) ADD_FAILURE() << "the game did not end after its script";
    // P and then M gets out of both states: P opens the pause menu that M leaves, and in a
    // finished game P does nothing and M leaves by itself.
    pc::post_scan_code(sc_p);
    pc::post_scan_code(sc_m);
  }
}

// Posts whole keys, the bytes of each in order; an empty key posts nothing, which the table of
// turns relies on.
void press(const Key& key, int times = 1) {
  for (int i = 0; i < times; i++)
    for (uint8_t s : key) pc::post_scan_code(s);
}
void press(uint8_t scan_code) {
  pc::post_scan_code(scan_code);
}
void click() {
  pc::post_mouse_button(0, true);
  pc::post_mouse_button(0, false);
}

// Rows are pitch bytes apart, which need not be the visible width: with a pitch of 640, pixel (5,
// 2) is byte 1285.
uint8_t pixel(int x, int y) {
  const pc::Screen s = pc::screen();
  return s.pixels[y * s.pitch + x];
}

// Both ends are included, so a caller with a width subtracts 1: a box at x 10 of width 20 covers
// 10 to 29. One matching pixel is enough.
bool area_holds(int x1, int x2, int y1, int y2, uint8_t color) {
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++)
      if (pixel(x, y) == color) return true;
  return false;
}

// Blocks are numbered row by row, n = row * cols + column, so block cols + 1 is the second one in
// the second row. n is not checked against count.
BLOCK* block(int n) {
  return game_board.block_list[n];
}

// Blocks whose green background shows bright.
std::vector<int> highlighted_blocks() {
  // Collects every match in ascending order instead of stopping at the first, so a highlight left
  // behind on an old block shows up as an extra entry.
  std::vector<int> found;
  for (int n = 0; n < game_board.count; n++) {
    const BLOCK* b = block(n);
    if (area_holds(b->x1, b->x2, b->y1, b->y2, color_selected)) found.push_back(n);
  }
  return found;
}

bool button_red(const BUTTON& b) {
  return area_holds(b.box.x, b.box.x + b.box.width - 1, b.box.y, b.box.y + b.box.height - 1, 21);
}
// Looks for the text colour alone, so an erased button reads as not shown whether or not it was
// the selected one.
bool button_shown(const BUTTON& b) {
  return area_holds(b.box.x, b.box.x + b.box.width - 1, b.box.y, b.box.y + b.box.height - 1,
                    color_text);
}

// Exactly one thing shows as the selection: block n, or the button when n is -1.
void expect_selection(int n, const BUTTON& button) {
  if (n >= 0) {
    EXPECT_EQ(highlighted_blocks(), std::vector<int>{n});
    EXPECT_FALSE(button_red(button));
  } else {
    EXPECT_TRUE(highlighted_blocks().empty());
    EXPECT_TRUE(button_red(button));
  }
}

// The block's square is its kind's picture, seen through the highlight.
bool shows_picture(const BLOCK* b) {
  // Holds for the selected block only, as each picture byte goes through the highlight table
  // first. It proves that a turn redrew the piece and did not just change its kind.
  const uint8_t* pic = map_tbl[b->kind];
  for (int y = 0; y < map_size; y++)
    for (int x = 0; x < map_size; x++)
      if (pixel(b->x1 + x, b->y1 + y) != highlight[pic[y * map_size + x]]) return false;
  return true;
}

// Gives each test a fresh machine with graphics, input and both boards ready, and the timer vector
// pointing at the script.
class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script keeps the host waiting, so that a program waiting for a key sees ticks.
    machine_ = std::make_unique<test::Machine>(pc::Config{}, "wait 60000");
    // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs.
    ASSERT_EQ(input_init(), 1);
    ASSERT_EQ(init_graphics(0), 1);
    ASSERT_EQ(init_board(&title_board, &title_box), 1);
    ASSERT_EQ(init_board(&game_board, &game_box), 1);
    draw_box(&title_box);
    // The pictures are made on the title board's first block, so the board must be laid out and
    // its box drawn before this.
    ASSERT_EQ(init_bitmaps(title_board.block_list[0]), 1);
    reset_game_timer();
    pc::dos_set_vector(0x1C, script_timer);
    // A fixed board number makes the pieces the same in every run; the random board test also
    // computes its expected number from 1234.
    board = 1234;
    random_board = 0;
    level = 0;
    speed = 0;
    // With this speed a mouse motion of 40 moves the selection by one block, which the tests with
    // relative motion count on.
    mouse_speed = 40;
    steps.clear();
    next_step = 0;
    ticks_seen = 0;
    palettes.clear();
  }
  void TearDown() override {
    // The steps may hold references to locals of the test body, which are gone by now, so they go
    // first. The machine goes last, since the shutdown calls and freeall still work on it.
    steps.clear();
    gfx_shutdown();
    input_shutdown();
    freeall();
    machine_.reset();
  }

  // Plays a game through the script; every step must have run by the time it returns.
  int32_t play(std::vector<Step> script) {
    // The script must be in place before play_game starts, because the first tick inside it
    // already runs step 0. next_step is not reset here, so a second call in one test would not
    // start at its first step.
    steps = std::move(script);
    const int32_t result = play_game(&game_board);
    EXPECT_EQ(next_step, steps.size()) << "the game ended before its script";
    return result;
  }

  std::unique_ptr<test::Machine> machine_;
};

// Leaves the game through the pause menu.
Step abandon() {
  // Both keys are posted on one tick; M waits in the queue until the pause menu reads it.
  return [] {
    press(sc_p);
    press(sc_m);
    return true;
  };
}

Step wait(int ticks) {
  // The count lives in the closure, so each wait counts for itself: wait(3) returns false, false,
  // true and takes three ticks. wait(0) still takes one.
  return [left = ticks]() mutable { return --left <= 0; };
}

Step wait_for_end() {
  // The clock also stands still during a pause, so a stopped clock alone would not mean the end;
  // nothing may be burning either.
  return [] { return game_board.burning == 0 && game_time_enable == 0; };
}

TEST_F(Play, StartsWithTheTopLeftBlockSelectedAndBurning) {
  const int32_t result = play({
      [] {
        EXPECT_EQ(block(0)->state, block_burning);
        EXPECT_GE(game_board.burning, 1);
        expect_selection(0, ppause_button);
        EXPECT_EQ(block(0)->kind, arm_down);
        EXPECT_EQ(game_time_enable, 1);
        // The delay follows from speed: 60 at speed 0, and 26 in the test that sets speed 2.
        EXPECT_EQ(update_delay, 60);
        // Starts at the full number of blocks and drops by one for each that burns out.
        EXPECT_EQ(blocks, game_board.count);
        EXPECT_EQ(score, 0);
        EXPECT_TRUE(button_shown(ppause_button));
        // Fire runs down the pipe: the blocks below are straight pieces.
        for (int r = 1; r < 8; r++) EXPECT_EQ(block(r * game_board.cols)->kind, 10) << r;
        return true;
      },
      abandon(),
  });
  EXPECT_EQ(result, 0);
}

TEST_F(Play, SpaceTurnsOnlyIdlePieces) {
  // A turn moves the bits of the kind up by one, and the top one of the four comes round to the
  // bottom: 1, 2, 4, 8 and back to 1, while 5 (0101) and 10 (1010) alternate. The burning and the
  // burnt block must keep their kinds.
  struct Turn {
    Key move;  // keys before the space
    int block;
    int16_t kind_after;
    bool click = false;  // the left button instead of the space
  };
  // Block 0 burns; block 1 is made burnt, blocks 2 and 3 idle pieces of kinds 5 and 1.
  static const Turn turns[] = {
      {{}, 0, arm_down}, {sc_right, 1, 1}, {sc_right, 2, 10}, {{}, 2, 5, true},
      {sc_right, 3, 2},  {{}, 3, 4},       {{}, 3, 8, true},  {{}, 3, 1},
  };
  std::vector<Step> script;
  // Set from the first step, with the game already running, so that its start cannot overwrite
  // them. Drawing them at once keeps the screen in line with the fields.
  script.push_back([] {
    block(1)->kind = 1;
    block(1)->state = block_burnt;
    block(2)->kind = 5;
    block(3)->kind = 1;
    for (int n = 1; n <= 3; n++) draw_block(block(n));
    return true;
  });
  // Each step checks the turn before it and then posts its own, so that the game runs between
  // input and check. turns is static, so the steps need no capture for it.
  for (size_t i = 0; i < std::size(turns); i++) {
    script.push_back([i] {
      if (i > 0) {
        const Turn& before = turns[i - 1];
        EXPECT_EQ(block(before.block)->kind, before.kind_after) << "turn " << i - 1;
        if (before.block != 0) {  // block 0 is burning
          EXPECT_TRUE(shows_picture(block(before.block))) << "turn " << i - 1;
        }
        EXPECT_EQ(highlighted_blocks(), std::vector<int>{before.block}) << "turn " << i - 1;
      }
      press(turns[i].move);
      if (turns[i].click) {
        click();
      } else {
        press(sc_space);
      }
      return true;
    });
  }
  // The last turn has no following round of the loop to check it: block 3 goes from 8 back to 1.
  script.push_back([] {
    EXPECT_EQ(block(3)->kind, 1);
    return true;
  });
  script.push_back(abandon());
  EXPECT_EQ(play(script), 0);
}

TEST_F(Play, PauseFromTheRightEdgeAndBack) {
  const int right_edge = game_board.cols - 1;
  int16_t seconds_paused = 0;
  const int32_t result = play({
      [] {
        // Block 0 plus cols - 2 keys and one mouse step is the last column: with 10 columns, 8
        // keys reach block 8 and the mouse block 9.
        press(sc_right, game_board.cols - 2);
        pc::post_mouse_motion(40, 0);  // one more step to the right
        return true;
      },
      [=] {
        expect_selection(right_edge, ppause_button);
        press(sc_right);
        return true;
      },
      [] {
        expect_selection(-1, ppause_button);
        // From PAUSE only left leads back to the board; the next step finds these three keys
        // without effect.
        press(sc_up);
        press(sc_down);
        press(sc_right);
        return true;
      },
      [] {
        expect_selection(-1, ppause_button);
        EXPECT_EQ(palette_shown(), 'S');
        press(sc_space);
        return true;
      },
      [&] {
        EXPECT_EQ(palette_shown(), 'H');
        EXPECT_EQ(game_time_enable, 0);
        EXPECT_TRUE(button_red(pplay_button));
        EXPECT_TRUE(button_shown(pmenu_button));
        EXPECT_FALSE(button_red(pmenu_button));
        // The 40 ticks that follow are over two seconds at the PC's usual 18.2 ticks per second,
        // so a running clock would have moved on.
        seconds_paused = game_seconds;
        return true;
      },
      wait(40),
      [&] {
        EXPECT_EQ(game_seconds, seconds_paused);  // game time stands still
        click();
        return true;
      },
      [] {
        EXPECT_EQ(palette_shown(), 'S');
        EXPECT_EQ(game_time_enable, 1);
        EXPECT_EQ(input_lmb_press, ' ');  // a click turns pieces again
        expect_selection(-1, ppause_button);
        EXPECT_FALSE(button_shown(pmenu_button));
        press(sc_left);
        return true;
      },
      [=] {
        expect_selection(right_edge, ppause_button);
        // The P key pauses with a block selected too, not only from the button.
        press(sc_p);
        return true;
      },
      [] {
        press(sc_down);  // MENU selected: a click now abandons
        return true;
      },
      [] {
        EXPECT_FALSE(button_red(pplay_button));
        EXPECT_TRUE(button_red(pmenu_button));
        // input_lmb_press is the key a left click stands for: M on MENU, P on PLAY and a space
        // during play.
        EXPECT_EQ(input_lmb_press, 'M');
        press(sc_up);
        return true;
      },
      [] {
        EXPECT_TRUE(button_red(pplay_button));
        EXPECT_FALSE(button_red(pmenu_button));
        EXPECT_EQ(input_lmb_press, 'P');
        // The click waits for the next step: posted on this tick, it would still stand for P and
        // resume the game.
        press(sc_down);
        return true;
      },
      [] {
        click();  // the button's code is read when the click arrives
        return true;
      },
  });
  EXPECT_EQ(result, 0);
  // Play, pause, play, pause: leaving from the pause menu never brings the visible palette back,
  // so no S follows.
  EXPECT_EQ(palettes, "SHSH");
  EXPECT_EQ(palette_shown(), 'H');
  EXPECT_EQ(game_time_enable, 0);
  // The board's box and the buttons are gone.
  EXPECT_FALSE(area_holds(game_box.x, game_box.x + game_box.width - 1, game_box.y,
                          game_box.y + game_box.height - 1, color_green));
  EXPECT_FALSE(button_shown(pplay_button));
  EXPECT_FALSE(button_shown(pmenu_button));
}

TEST_F(Play, AbandoningAfterScoringReturnsZero) {
  // The first step repeats on each tick until something has burnt for points. The score variable
  // keeps its value afterwards; only the returned result is 0.
  const int32_t result = play({
      [] { return score > 0; },
      abandon(),
  });
  EXPECT_EQ(result, 0);
  EXPECT_GT(score, 0);
  EXPECT_LT(blocks, game_board.count);
}

// Counts from the states of the blocks, as a check on the game's own running count in blocks.
int burnt_blocks() {
  int n = 0;
  for (int i = 0; i < game_board.count; i++) n += block(i)->state == block_burnt;
  return n;
}

TEST_F(Play, GameLeftAloneEndsWhenNothingBurns) {
  // Must be set before play(), since the game has already derived its delay from it by the first
  // step. The shorter delay also brings the end sooner.
  speed = 2;
  int16_t kind_before = 0;
  const int32_t result = play({
      [] {
        EXPECT_EQ(update_delay, 26);
        return true;
      },
      wait_for_end(),
      [&] {
        EXPECT_EQ(palette_shown(), 'S');
        expect_selection(0, pmenu_button);
        EXPECT_FALSE(button_shown(ppause_button));
        EXPECT_TRUE(button_shown(pmenu_button));
        // The arrows still move the selection after the end: down and right lead from block 0 to
        // block cols + 1.
        press(sc_down);
        press(sc_right);
        return true;
      },
      [&] {
        EXPECT_EQ(highlighted_blocks(), std::vector<int>{game_board.cols + 1});
        kind_before = block(game_board.cols + 1)->kind;
        press(sc_space);  // turns nothing once the game is over
        return true;
      },
      [&] {
        EXPECT_EQ(block(game_board.cols + 1)->kind, kind_before);
        press(sc_p);  // no pause any more
        return true;
      },
      [] {
        EXPECT_EQ(palette_shown(), 'S');
        press(sc_m);
        return true;
      },
  });
  EXPECT_GT(score, 0);
  // A game that ran to its end returns its score, where an abandoned one returns 0.
  EXPECT_EQ(result, score);
  const int burnt = burnt_blocks();
  EXPECT_LT(burnt, game_board.count);  // the untouched maze never caught fire
  EXPECT_EQ(blocks, game_board.count - burnt);
  // Leaving hides the screen after the last recorded tick, so the record holds just S although the
  // DAC already has the hiding palette.
  EXPECT_EQ(palettes, "S");
  EXPECT_EQ(palette_shown(), 'H');
  EXPECT_FALSE(button_shown(pmenu_button));
  EXPECT_FALSE(area_holds(game_box.x, game_box.x + game_box.width - 1, game_box.y,
                          game_box.y + game_box.height - 1, color_green));
}

TEST_F(Play, EndOfGameMovesTheSelectionFromPauseToMenu) {
  const int right_edge = game_board.cols - 1;
  speed = 2;
  const int32_t result = play({
      [] {
        // cols - 1 steps reach the right edge and the last one goes on to PAUSE.
        press(sc_right, game_board.cols);
        return true;
      },
      [] {
        EXPECT_TRUE(button_red(ppause_button));
        return true;
      },
      wait_for_end(),
      [=] {
        // PAUSE disappears at the end, and its selection falls back to the block at the right
        // edge, not onto MENU; one more step right gets there.
        expect_selection(right_edge, pmenu_button);
        EXPECT_FALSE(button_shown(ppause_button));
        press(sc_right);
        return true;
      },
      [] {
        expect_selection(-1, pmenu_button);
        press(sc_left);
        return true;
      },
      [=] {
        expect_selection(right_edge, pmenu_button);
        // The space acts on what is selected when it is read, so the step onto MENU has to be
        // queued ahead of it.
        press(sc_right);
        press(sc_space);  // a space on MENU leaves
        return true;
      },
  });
  EXPECT_GT(result, 0);
  EXPECT_EQ(result, score);
}

TEST_F(Play, RandomBoardNumberComesFromTheClock) {
  steps.clear();
  // The plain handler runs while the clock is advanced, so these ticks count neither as script
  // ticks nor in the palette record.
  pc::dos_set_vector(0x1C, timer);
  // Each halt sleeps until the next interrupt, so seven of them bring the tick count to the 7
  // asserted below.
  for (int i = 0; i < 7; i++) pc::halt();
  pc::dos_set_vector(0x1C, script_timer);
  palettes.clear();
  const uint16_t t = uint16_t(pc::bios_ticks());
  ASSERT_EQ(t, 7);
  random_board = 1;
  std::vector<uint8_t> shown;
  const TXTBOX& box = setup_box;
  auto setup_pixels = [&] {
    std::vector<uint8_t> p;
    for (int y = box.box.y; y < box.box.y + box.box.height; y++)
      for (int x = box.box.x; x < box.box.x + box.box.width; x++) p.push_back(pixel(x, y));
    return p;
  };
  play({
      [&] {
        // Copied while the game is on, when the box shows the number that was picked.
        shown = setup_pixels();
        return true;
      },
      abandon(),
  });
  // 7 << 10 is 7168, and 1234 ^ 7168 is 6354, which the mask and the remainder leave as it is. The
  // remainder keeps larger values to four digits.
  EXPECT_EQ(board, ((1234 ^ (7 << 10)) & 0x7FFF) % 10000);
  EXPECT_EQ(random_board, 1);
  char text[8];
  std::snprintf(text, sizeof text, "%04d", board);
  // Prints the expected number into the same box and compares the pixels. They are palette
  // indices, so the hidden palette after the game does not matter.
  print_in_box(&setup_box, text, 2);
  EXPECT_EQ(shown, setup_pixels());
}

}  // namespace

namespace {

// Direct pointing: a place on the screen, with a press or as a move.
struct Place {
  // Signed, because a place may lie off the picture: the finger test uses x = -1.
  int16_t x, y;
};
Place middle(int n) {
  return {int16_t((block(n)->x1 + block(n)->x2) / 2), int16_t((block(n)->y1 + block(n)->y2) / 2)};
}
// With caption the point is measured from the end of full_width instead of the start of the box:
// at x 100 and full_width 60 it is 158.
Place on(const BUTTON& b, bool caption = false) {
  return {int16_t(b.box.x + (caption ? b.full_width - 2 : 2)), int16_t(b.box.y + 2)};
}
// A press is a button down and a button up at the same place, so no button stays held into the
// next case. A move carries no button bits.
void point(Place p, bool press) {
  pc::post_mouse_point(p.x, p.y, press ? pc::mouse_button_bit(0, true) : 0);
  if (press) pc::post_mouse_point(p.x, p.y, pc::mouse_button_bit(0, false));
}

TEST_F(Play, PointingActsOnWhatIsUnderThePointer) {
  const int cols = game_board.cols;
  // Each case posts its input on one tick and checks the next: the selection (a block, or
  // -1 for the button) and the kinds of blocks 0, 2 and 3 (kinds 1 and 5 at the start).
  struct Case {
    const char* what;
    std::function<void()> input;
    int selection;
    int16_t kinds[3];
  };
  const Place outside = {int16_t(game_box.x + 1), int16_t(game_box.y + 1)};
  // The cases depend on their order, as kinds and selection carry over: block 2 goes 1, 2, 4 and
  // block 3 goes 5, 10. A case put in between changes what the later ones must expect.
  const Case cases[] = {
      {"a move selects the block under it",
       [=] { point(middle(cols + 2), false); },
       cols + 2,
       {arm_down, 1, 5}},
      {"a move within it leaves the keys' selection",
       [=] {
         // The key takes the selection to cols + 3 while the pointer stays in block cols + 2.
         // Moving one pixel there enters no new block, so the key's choice stands.
         press(sc_right);
         point({int16_t(middle(cols + 2).x + 1), middle(cols + 2).y}, false);
       },
       cols + 3,
       {arm_down, 1, 5}},
      {"a press turns the idle piece under it",
       [] { point(middle(2), true); },
       2,
       {arm_down, 2, 5}},
      {"a press on the burning piece only selects it",
       [] { point(middle(0), true); },
       0,
       {arm_down, 2, 5}},
      {"a press outside everything does nothing",
       [=] { point(outside, true); },
       0,
       {arm_down, 2, 5}},
      {"a move onto PAUSE's caption selects it",
       [] { point(on(ppause_button, true), false); },
       -1,
       {arm_down, 2, 5}},
      {"a press from PAUSE comes back to the board",
       [] { point(middle(3), true); },
       3,
       {arm_down, 2, 10}},
      {"with the queue full a press is lost",
       [] {
         // All are posted within one tick, so the game cannot empty the queue before the press
         // arrives.
         for (int i = 0; i < 20; i++) press(0x2D);  // x, which the game ignores
         point(middle(2), true);
       },
       3,
       {arm_down, 2, 10}},
      {"the mouse moves relatively again, mid-game",
       [] {
         // The motion counts from the selection, not from the last place pointed at: block 3 to
         // block 2, which the click turns from 2 to 4.
         pc::post_mouse_motion(-40, 0);
         click();
       },
       2,
       {arm_down, 4, 10}},
  };
  std::vector<Step> script;
  script.push_back([] {
    block(2)->kind = 1;
    block(3)->kind = 5;
    for (int n = 2; n <= 3; n++) draw_block(block(n));
    return true;
  });
  for (size_t i = 0; i < std::size(cases); i++) {
    // i is copied because the loop variable is gone when the step runs; cases is still there, as
    // play() is called from this function.
    script.push_back([&, i] {
      cases[i].input();
      return true;
    });
    script.push_back(wait(3));
    script.push_back([&, i] {
      const Case& c = cases[i];
      SCOPED_TRACE(c.what);
      expect_selection(c.selection, ppause_button);
      EXPECT_EQ(block(0)->kind, c.kinds[0]);
      EXPECT_EQ(block(2)->kind, c.kinds[1]);
      EXPECT_EQ(block(3)->kind, c.kinds[2]);
      return true;
    });
  }
  // A press on PAUSE pauses; in the pause a move onto MENU highlights it and a press on
  // PLAY resumes; a press on PAUSE and one on MENU abandon the game.
  script.push_back([] {
    point(on(ppause_button), true);
    return true;
  });
  script.push_back([] {
    EXPECT_EQ(palette_shown(), 'H');
    EXPECT_TRUE(button_red(pplay_button));
    point(on(pmenu_button, true), false);
    return true;
  });
  script.push_back([=] {
    EXPECT_TRUE(button_red(pmenu_button));
    EXPECT_FALSE(button_red(pplay_button));
    EXPECT_EQ(input_lmb_press, 'M');
    // MENU is highlighted, so a press outside taken for a plain click would stand for M and end
    // the game before its script. It has to be ignored for PLAY to resume.
    point(outside, true);
    point(on(pplay_button), true);
    return true;
  });
  script.push_back([] {
    EXPECT_EQ(palette_shown(), 'S');
    expect_selection(-1, ppause_button);
    point(on(ppause_button), true);
    point(on(pmenu_button), true);
    return true;
  });
  EXPECT_EQ(play(script), 0);
  EXPECT_EQ(palette_shown(), 'H');
}

TEST_F(Play, AFingerTurnsOnlyThePieceUnderItWhereItLifts) {
  host::Touch touch;  // onto the machine's pointing
  using Act = std::function<void()>;
  // These helpers only build an act, which runs on a later tick, so finger and place are copied
  // in; touch lives until the test ends.
  auto down = [&](int32_t finger, Place p) -> Act {
    return [&, finger, p] { touch.down(finger, p.x, p.y, host::on_picture(p.x, p.y)); };
  };
  auto move = [&](Place p) -> Act {
    return [&, p] { touch.move(0, p.x, p.y, host::on_picture(p.x, p.y)); };
  };
  auto up = [&](int32_t finger, Place p) -> Act {
    return [&, finger, p] { touch.up(finger, p.x, p.y, host::on_picture(p.x, p.y)); };
  };
  const Place off = {-1, 40}, margin = {int16_t(game_box.x + 1), int16_t(game_box.y + 1)};
  // Each case takes a tick for each of its steps and checks after them: the selection and
  // the kinds of blocks 2 and 3 (kinds 1 and 5 at the start).
  struct Case {
    const char* what;
    std::vector<Act> steps;
    int selection;
    int16_t kinds[2];
  };
  // Kinds carry over here too: the first case turns block 2 from 1 to 2, the second turns block 3
  // from 5 to 10, and the other four must leave both alone.
  const Case cases[] = {
      {"down on 2, lift on 2: it turns", {down(0, middle(2)), up(0, middle(2))}, 2, {2, 5}},
      {"down on 2, move to 3, lift on 3: only 3 turns",
       {down(0, middle(2)), move(middle(3)), up(0, middle(3))},
       3,
       {2, 10}},
      {"down on 2, slide off the picture, lift: nothing turns",
       {down(0, middle(2)), move(off), up(0, off)},
       2,
       {2, 10}},
      {"down on 3, onto the board's margin, lift: nothing turns",
       {down(0, middle(3)), move(margin), up(0, margin)},
       3,
       {2, 10}},
      {"down on 2, a second finger on 3, lift both: nothing turns",
       {down(0, middle(2)), down(1, middle(3)), up(0, middle(2)), up(1, middle(3))},
       2,
       {2, 10}},
      {"down on 3, cancelled: nothing turns",
       {down(0, middle(3)), [&] { touch.cancel(0); }},
       3,
       {2, 10}},
  };
  std::vector<Step> script;
  script.push_back([] {
    block(2)->kind = 1;
    block(3)->kind = 5;
    for (int n = 2; n <= 3; n++) draw_block(block(n));
    return true;
  });
  // c and act refer to elements of cases, which outlives the game, so steps that capture them by
  // reference stay valid after the loop.
  for (const Case& c : cases) {
    for (const Act& act : c.steps) {
      script.push_back([&] {
        act();
        return true;
      });
      script.push_back(wait(2));
    }
    script.push_back([&] {
      SCOPED_TRACE(c.what);
      expect_selection(c.selection, ppause_button);
      EXPECT_EQ(block(2)->kind, c.kinds[0]);
      EXPECT_EQ(block(3)->kind, c.kinds[1]);
      return true;
    });
  }
  script.push_back(abandon());
  EXPECT_EQ(play(script), 0);
}

TEST_F(Play, AfterTheEndAPressOnlySelectsAndMenuLeaves) {
  speed = 2;
  int16_t kind_before = 0;
  const int32_t result = play({
      wait_for_end(),
      [&] {
        // Read only once nothing burns, so that any later difference could come only from the
        // press.
        kind_before = block(game_board.cols + 1)->kind;
        point(middle(game_board.cols + 1), true);
        return true;
      },
      [&] {
        expect_selection(game_board.cols + 1, pmenu_button);
        EXPECT_EQ(block(game_board.cols + 1)->kind, kind_before);
        point(on(pmenu_button, true), true);
        return true;
      },
  });
  // A score above zero tells this exit from an abandoned game, which also leaves through MENU but
  // returns 0.
  EXPECT_GT(result, 0);
  EXPECT_EQ(result, score);
}

}  // namespace
