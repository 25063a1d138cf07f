/*
 * Lists the graphics modes on the text screen and returns the number the player picks. The
 * graphics system is brought up just to answer the mode queries, and each way out shuts it down
 * again, so the caller has to start it anew with the chosen number.
 */
#include "shell/modesel.h"

#include "gfx/gfx.h"
#include "pc/pc.h"

int16_t select_mode() {
  pc::dos_write("Checking Graphics Card...\n");
  if (gfx_init_system() != 1) {
    gfx_shutdown();
    pc::dos_write("ERROR: Card is not VGA or SuperVGA, no 256 color modes exist\n");
    return -1;
  }
  if (gfx_query_mode(0) == nullptr) {
    gfx_shutdown();
    pc::dos_write("ERROR: Standard VGA 320x200 mode not detected\n");
    return -1;
  }
  pc::dos_write("\n  Mode 0:   320 x  200 pixels  Standard VGA mode\n");

  int16_t highest = 0;
  bool any_large = false;
  // The first null ends the list, so every number from 1 to `highest` has been printed and is a
  // valid answer.
  for (int16_t n = 1;; n++) {
    const GFX_MODE* m = gfx_query_mode(n);
    if (m == nullptr) break;
    uint16_t w = static_cast<uint16_t>(m->width);
    uint16_t h = static_cast<uint16_t>(m->height);
    bool large = w > 640 || h > 480;
    pc::dos_printf("%c Mode %d:  %4d x %4d pixels  Super VGA mode\n", large ? '*' : ' ', n, w, h);
    any_large = any_large || large;
    highest = n;
  }
  pc::dos_write("\n");

  if (highest == 0) {
    pc::dos_write("No VESA compatible Super VGA modes detected\n");
    pc::dos_write("Press any key to use mode 0\n");
    pc::dos_getch();  // end of input counts as the key
    gfx_shutdown();
    return 0;
  }
  if (any_large) {
    pc::dos_write("* WARNING - read TAVO!.DOC, Super VGA section before\n");
    pc::dos_write("            using modes marked with an asterisk\n");
  }

  // Nine digits at most, so the whole number fits 32 bits and is compared as typed.
  int32_t value = -1;
  while (value < 0 || value > highest) {
    pc::dos_write("\nEnter mode number to use: ");
    char line[10];
    int n = pc::dos_read_line(line, 9);
    if (n < 0) {  // the console has no more input: nothing can be chosen
      value = -1;
      break;
    }
    value = -1;
    // Reading stops at the first character that is not a digit: "2x" gives 2, while an empty line
    // or "x" leaves -1 and the question comes again.
    for (int i = 0; i < n && line[i] >= '0' && line[i] <= '9'; i++)
      value = (value < 0 ? 0 : value * 10) + (line[i] - '0');
  }
  gfx_shutdown();
  return static_cast<int16_t>(value);
}
