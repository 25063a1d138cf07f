/*
 * Starts graphics and computes the whole screen layout from the mode's size. init_graphics picks a
 * font and a spacing unit, then builds boxes in dependency order: the score box's width limits the
 * game box, whose height gives map_size, which in turn sizes the title box and the fire colours.
 * Boxes are sized first and placed afterwards, since centring needs their final size. It returns 0
 * with a message if graphics cannot start.
 */
#include "game/layout.h"

#include "game/colors.h"
#include "gfx/gfx.h"
#include "pc/pc.h"

BOX screen_box;
BOX game_box;
BOX title_box;
TXTBOX score_box, time_box, blks_box, setup_box;
TXTBOX copy_box;
TXTBOX help_box;
TXTBOX hiscore_box;
TXTBOX name_box;
BUTTON ppause_button, pplay_button, pmenu_button;
BUTTON menu_buttons[menu_button_count];
int16_t map_size;

namespace {
const pc::FreshAtBoot fresh([] {
  pc::make_fresh(screen_box, game_box, title_box, score_box, time_box, blks_box, setup_box,
                 copy_box, help_box, hiscore_box, name_box, ppause_button, pplay_button,
                 pmenu_button, menu_buttons, map_size);
});
}  // namespace

namespace {

struct MenuEntry {
  uint8_t hotkey;
  const char* caption;
};
// Entry i supplies menu_buttons[i], so this order is both the array index and the order from top
// to bottom on the screen.
constexpr MenuEntry menu_entries[menu_button_count] = {
    {'P', "PLAY"},  {'Q', "QUIT"},  {'H', "HELP"},    {'S', "SPEED"},
    {'L', "LEVEL"}, {'B', "BOARD"}, {'R', "RECORDS"},
};

void place(BOX* box, int16_t x, int16_t y) {
  box->x = x;
  box->y = y;
}

// Centred in the game box.
void centre(BOX* box) {
  // Call only once game_box is final and the box has its size.
  place(box, game_box.x + (game_box.width - box->width) / 2,
        game_box.y + (game_box.height - box->height) / 2);
}

void button(BUTTON* b, int16_t font, uint8_t hotkey, const char* caption) {
  init_button(b, font, hotkey, caption, color_grey, color_light, color_dark, color_text,
              color_caption);
}

// Sunken; a caption in dark red.
void text_box(TXTBOX* tb, int16_t font, int16_t cols, int16_t rows, const char* caption = nullptr) {
  init_text_box(tb, font, cols, rows, caption, color_inside, color_dark, color_light, color_text,
                caption ? color_caption : 0);
}

}  // namespace

int16_t init_graphics(int16_t mode) {
  if (gfx_init_system() != 1) {
    pc::dos_write("\nERROR: VGA card not available\n\n");
    return 0;
  }
  // From here on a failure shuts graphics down before writing its message.
  if (!gfx_use_mode(mode)) {
    gfx_shutdown();
    pc::dos_write("\nERROR: Graphics mode not available\n\n");
    return 0;
  }
  const uint16_t height = gfx_mode.height;
  const int16_t f = height >= 300 ? 1 : 0;
  if (!gfx_use_font(f)) {
    gfx_shutdown();
    pc::dos_write("\nERROR: Graphics font information not available\n\n");
    return 0;
  }
  const int16_t w = gfx_mode.width, h = height;
  // 480 lines give 5 and 200 lines give 2; margins and frames scale with it.
  const int16_t g = height / 95;  // the layout's unit, unsigned division

  init_box(&screen_box, 0, 0, w, h, g, color_grey, color_light, color_dark);
  text_box(&score_box, f, 8, 1, "SCORE");
  text_box(&time_box, f, 8, 1, "TIME");
  text_box(&blks_box, f, 8, 1, "BLOCKS");
  text_box(&setup_box, f, 8, 3, "SETUP");
  button(&ppause_button, f, 'P', "PAUSE");
  button(&pplay_button, f, 'P', "PLAY");
  button(&pmenu_button, f, 'M', "MENU");
  for (int i = 0; i < menu_button_count; ++i)
    button(&menu_buttons[i], f, menu_entries[i].hotkey, menu_entries[i].caption);
  // The 7 * g are 2 left of the game box, 2 between it and the status panel, and 3 right of the
  // panel.
  init_box(&game_box, 2 * g, 2 * g, w - score_box.box.width - 7 * g, h - 4 * g, g, color_green,
           color_green_light, color_green_dark);

  // The smallest square side whose square covers the game box's inner height.
  const int16_t inner = game_box.height - 4 * game_box.border;
  // For an inner height of 440, 20 * 20 = 400 is too small and 21 * 21 = 441 covers it, so
  // map_size is 21 and init_board fits 440 / 21 = 20 rows.
  map_size = 1;
  while (map_size * map_size < inner) ++map_size;

  // Room for 20 by 7 squares, plus the 4 * g that init_board takes off again for the frame.
  init_box(&title_box, 5 * g, 5 * g, 20 * map_size + 4 * g, 7 * map_size + 4 * g, g, color_green,
           color_green_light, color_green_dark);
  // Replaces the x given above, now that the width is known.
  title_box.x = screen_box.x + (screen_box.width - title_box.width) / 2;

  text_box(&copy_box, f, 34, 5);
  place(&copy_box.box, screen_box.x + (screen_box.width - copy_box.box.width) / 2,
        title_box.y + title_box.height + 5 * g);

  text_box(&help_box, f, 27, 17);
  centre(&help_box.box);

  // As many columns as the game box holds, less 2, and at most 50.
  int16_t c = game_box.width / gfx_font.cell_width - 2;
  if (c > 50) c = 50;
  text_box(&hiscore_box, f, c, 13, "RECORDS");
  centre(&hiscore_box.box);

  text_box(&name_box, f, 16, 3);
  centre(&name_box.box);

  // Status panel right of the game box; PAUSE and PLAY share one place.
  const int16_t x = game_box.x + game_box.width + 2 * g;
  int16_t y = game_box.y + 2 * g;
  for (TXTBOX* tb : {&score_box, &time_box, &blks_box, &setup_box}) {
    place(&tb->box, x, y);
    // Stacks by full_height, whereas the buttons below advance by their box height plus a gap.
    y += tb->full_height;
  }
  y += g;
  place(&ppause_button.box, x, y);
  place(&pplay_button.box, x, y);
  y += pplay_button.box.height + g;
  place(&pmenu_button.box, x, y);

  // Starts again at the top, this time inside the game box, for the menu column.
  y = game_box.y + 2 * g;
  for (BUTTON& b : menu_buttons) {
    place(&b.box, game_box.x + 2 * g, y);
    y += b.box.height + g;
  }

  // Has to follow the map_size search, and to precede the palette call, which uses the hide_pal it
  // fills.
  init_colors();
  gfx_set_palette(hide_pal);
  draw_box(&screen_box);
  return 1;
}
