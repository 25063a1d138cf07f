/*
 * Formats the running totals and the chosen settings as text and prints them in the panel's boxes.
 * shown_seconds remembers the last time printed, so the play loop can call display_time on each
 * pass.
 */
#include "game/status.h"

#include <cstdio>

#include "game/clock.h"
#include "game/layout.h"
#include "game/settings.h"
#include "gui/gui.h"
#include "pc/pc.h"

int16_t shown_seconds = -1;

namespace {
const pc::FreshAtBoot fresh([] { shown_seconds = -1; });
}  // namespace

void display_score() {
  char text[16];
  std::snprintf(text, sizeof text, "%8ld", static_cast<long>(score));
  print_in_box(&score_box, text, 0);
}

void display_blocks() {
  char text[12];
  std::snprintf(text, sizeof text, "%d", blocks);
  print_in_box(&blks_box, text, 0);
}

// Force 1 prints even an unchanged second, as at the start of a game.
void display_time(int16_t force) {
  if (game_seconds == shown_seconds && force != 1) return;
  shown_seconds = game_seconds;
  char text[16];
  // 125 seconds give " 2:05".
  std::snprintf(text, sizeof text, "%2d:%02d", game_seconds / 60, game_seconds % 60);
  print_in_box(&time_box, text, 0);
}

void display_setup(int16_t show_number) {
  static const char* const speeds[] = {"SLOW", "MEDIUM", "FAST"};
  static const char* const levels[] = {"BEGINNER", "NORMAL", "EXPERT"};
  if (speed >= 0 && speed <= 2) print_in_box(&setup_box, speeds[speed], 0);
  if (level >= 0 && level <= 2) print_in_box(&setup_box, levels[level], 1);
  // Only a call with 0 hides a random board's number; play_game passes 1, so board 7 shows as
  // "0007".
  if (show_number == 0 && random_board == 1) {
    print_in_box(&setup_box, "RANDOM", 2);
  } else {
    char text[12];
    std::snprintf(text, sizeof text, "%04d", board);
    print_in_box(&setup_box, text, 2);
  }
}
