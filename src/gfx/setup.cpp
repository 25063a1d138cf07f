// The graphics system: the mode list, mode switching, the row model and the windows.
#include <cstring>

#include "gfx/gfx.h"
#include "pc/little_endian.h"
#include "pc/pc.h"

// Collects the usable display modes in a linked list, switches between them and places the read
// and write windows over screen memory. gfx_init_system has to succeed first, because
// gfx_find_mode, and through it gfx_use_mode, returns null until gfx_init_done is 1. gfx_use_mode
// then copies the chosen mode to gfx_mode, picks a window for reading and one for writing, and
// builds the two row lists. Drawing code looks up a row in these lists and calls the window
// setters when the position differs. gfx_shutdown restores the saved palette and mode and releases
// the lists.
int16_t gfx_init_done = 0;
int16_t gfx_vesa_present = 0;
GFX_MODE_NODE* gfx_mode_list = nullptr;
int16_t gfx_mode_count = 0;
uint16_t gfx_old_mode = 0;
PALETTE gfx_old_palette;
GFX_MODE gfx_mode;
uint8_t gfx_rd_win_num = 0;
uint8_t gfx_wr_win_num = 0;
uint8_t* gfx_rd_win_seg = nullptr;
uint8_t* gfx_wr_win_seg = nullptr;
uint16_t gfx_rd_blk_num = 0;
uint16_t gfx_wr_blk_num = 0;
uint16_t* gfx_block_list = nullptr;
uint16_t* gfx_offset_list = nullptr;

namespace {
const pc::FreshAtBoot fresh([] {
  pc::make_fresh(gfx_init_done, gfx_vesa_present, gfx_mode_list, gfx_mode_count, gfx_old_mode,
                 gfx_old_palette, gfx_mode, gfx_rd_win_num, gfx_wr_win_num, gfx_rd_win_seg,
                 gfx_wr_win_seg, gfx_rd_blk_num, gfx_wr_blk_num, gfx_block_list, gfx_offset_list);
});
}  // namespace

namespace {

constexpr uint16_t vga_mode = 0x13;
constexpr uint16_t vga_segment = 0xA000;
constexpr uint8_t win_exists = 1, win_readable = 2, win_writeable = 4;

// The facts of a mode's windows that the row model and the window choice need.
struct Windows {
  uint8_t a_attr, b_attr;
  uint16_t a_seg, b_seg;
  // Kept in KB as reported; users multiply in 32 bits, since 64 * 1024 = 65536 no longer fits in
  // 16.
  uint16_t granularity_kb, size_kb;
};

// The initialisers follow the member order of Windows, not the block's order: the segments at 0x08
// and 0x0A come before the granularity at 0x04 and the size at 0x06.
Windows windows_of(const uint8_t* info) {
  return {info[0x02],
          info[0x03],
          pc::get_le16(info + 0x08),
          pc::get_le16(info + 0x0A),
          pc::get_le16(info + 0x04),
          pc::get_le16(info + 0x06)};
}

// Accepts a mode only if the row model can serve it, with one byte per pixel and each row whole
// inside one window. With a 64 KB window and a pitch of 640, a granularity of 4 KB passes (4096 +
// 640 < 65536), while one of 64 KB fails (65536 + 640).
bool vesa_mode_acceptable(const uint8_t* info) {
  const Windows w = windows_of(info);
  if ((pc::get_le16(info) & 0x1B) != 0x1B) return false;
  if (info[0x19] != 8 || info[0x1B] != 4 || info[0x18] != 1) return false;
  if (!(w.a_attr & win_exists) || !(w.b_attr & win_exists)) return false;
  // One window must read while the other writes, because gfx_use_mode gives the two roles to
  // different windows.
  const bool a_reads = (w.a_attr & win_readable) && (w.b_attr & win_writeable);
  const bool b_reads = (w.b_attr & win_readable) && (w.a_attr & win_writeable);
  if (!a_reads && !b_reads) return false;
  // A zero granularity would leave the row layout without a position to find.
  if (w.granularity_kb == 0) return false;
  // Every row fits in the window at some position (32-bit, as the layout computes).
  return uint32_t(w.granularity_kb) * 1024 + pc::get_le16(info + 0x10) < uint32_t(w.size_kb) * 1024;
}

// Each row gets the lowest position that shows its start once the previous position no
// longer shows its end; the acceptance test guarantees the whole row then fits.
void lay_out_rows(uint32_t granularity, uint32_t window_size) {
  const uint32_t pitch = gfx_mode.bytes_per_line;
  uint32_t p = 0;
  uint32_t end = window_size - 1;
  for (uint32_t y = 0; y < gfx_mode.height; y++) {
    const uint32_t start = y * pitch;
    // With granularity 4096, window 65536 and pitch 640, rows 0 to 101 stay at position 0. Row 102
    // starts at 65280 and would end at 65919, past 65535, so p rises to 15 (61440) and the row
    // gets offset 3840. Positions never decrease down the screen, and neighbouring rows share one
    // as long as possible, which keeps window moves rare.
    if (start + pitch - 1 > end) {
      p++;
      while ((p + 1) * granularity <= start) p++;
      end = p * granularity + window_size - 1;
    }
    gfx_block_list[y] = uint16_t(p);
    gfx_offset_list[y] = uint16_t(start - p * granularity);
  }
}

// Resetting both pointers makes a repeated call harmless, and also one after only the first list
// was allocated.
void free_row_lists() {
  if (gfx_offset_list) pc::farfree(gfx_offset_list);
  gfx_offset_list = nullptr;
  if (gfx_block_list) pc::farfree(gfx_block_list);
  gfx_block_list = nullptr;
}

}  // namespace

// Adds a zeroed entry at the head, so the list runs from the highest number to the lowest. A
// failed allocation uses up no number.
GFX_MODE_NODE* gfx_new_mode() {
  auto* node = static_cast<GFX_MODE_NODE*>(pc::farcalloc(1, sizeof(GFX_MODE_NODE)));
  if (!node) return nullptr;
  node->next = gfx_mode_list;
  gfx_mode_list = node;
  node->mode.number = gfx_mode_count++;
  return node;
}

GFX_MODE_NODE* gfx_find_mode(int16_t n) {
  if (gfx_init_done == 0) return nullptr;
  for (GFX_MODE_NODE* node = gfx_mode_list; node; node = node->next)
    if (node->mode.number == n) return node;
  return nullptr;
}

void gfx_free_modes() {
  while (gfx_mode_list) {
    // The link is read before its node is freed.
    GFX_MODE_NODE* next = gfx_mode_list->next;
    pc::farfree(gfx_mode_list);
    gfx_mode_list = next;
  }
}

int16_t gfx_add_vga_mode() {
  uint8_t display = 0;
  if (!pc::bios_display_combination(&display) || display != 0x08) return 0;
  if (GFX_MODE_NODE* node = gfx_new_mode()) {
    node->adapter_mode = vga_mode;
    // The assignment below replaces the whole record, so the number given by gfx_new_mode is
    // carried across it.
    const int16_t number = node->mode.number;
    node->mode = {number, 0, 319, 320, 0, 199, 200, 320, 800, 960};
  }
  return 1;
}

int16_t gfx_add_vesa_modes() {
  // The mode list may lie in the information block, so mode information goes elsewhere.
  uint8_t vesa[256] = {};
  if (pc::vbe_info(vesa) != pc::vbe_ok || std::memcmp(vesa, "VESA", 4) != 0) return 0;
  // The list is addressed by a real-mode far pointer, offset at 0x0E and segment at 0x10.
  const uint8_t* list = pc::real_ptr(pc::get_le16(vesa + 0x10), pc::get_le16(vesa + 0x0E));
  for (;; list += 2) {
    const uint16_t number = pc::get_le16(list);
    // The list ends at 0xFFFF; the signed test stops at any number with the top bit set.
    if (int16_t(number) < 0) break;
    uint8_t info[256] = {};
    if (pc::vbe_mode_info(number, info) != pc::vbe_ok || !vesa_mode_acceptable(info)) continue;
    GFX_MODE_NODE* node = gfx_new_mode();
    if (!node) continue;
    // 16-bit fields; the aspect products wrap as 16-bit values.
    const uint16_t xres = pc::get_le16(info + 0x12), yres = pc::get_le16(info + 0x14);
    node->adapter_mode = number;
    GFX_MODE& m = node->mode;
    m.x_min = 0;
    m.x_max = int16_t(xres - 1);
    m.width = int16_t(xres);
    m.y_min = 0;
    m.y_max = int16_t(yres - 1);
    m.height = yres;
    m.bytes_per_line = pc::get_le16(info + 0x10);
    // Equal values mean square pixels: 640x480 gives 4 * 480 = 1920 and 3 * 640 = 1920, while mode
    // 0 has 800 and 960.
    m.x_aspect = int16_t(uint16_t(4 * yres));
    m.y_aspect = int16_t(uint16_t(3 * xres));
  }
  return 1;
}

int16_t gfx_init_system() {
  if (gfx_init_done == 1) return 1;
  gfx_mode_list = nullptr;
  gfx_font_list = nullptr;
  gfx_mode_count = 0;
  gfx_font_count = 0;
  gfx_vesa_present = 0;
  // The VGA mode is added first so that it receives number 0, which gfx_use_mode and the window
  // setters treat specially.
  if (gfx_add_vga_mode() == 1) gfx_vesa_present = gfx_add_vesa_modes();
  if (gfx_mode_count == 0) return 0;
  gfx_add_rom_fonts();
  // gfx_shutdown tests the same flag, so the old mode is restored through the interface that
  // reported it.
  if (gfx_vesa_present) {
    uint16_t mode = 0;
    if (pc::vbe_current_mode(&mode) != pc::vbe_ok) {
      gfx_free_modes();
      gfx_free_fonts();
      return 0;
    }
    gfx_old_mode = mode;
  } else {
    gfx_old_mode = pc::bios_video_mode();
  }
  gfx_get_palette(gfx_old_palette);
  gfx_block_list = nullptr;
  gfx_offset_list = nullptr;
  gfx_bitmap_list = nullptr;
  gfx_init_done = 1;
  return 1;
}

GFX_MODE* gfx_query_mode(int16_t n) {
  GFX_MODE_NODE* node = gfx_find_mode(n);
  return node ? &node->mode : nullptr;
}

// Returns null for an unknown number and changes nothing then. Later failures also return null,
// but the row lists are already freed by that time.
GFX_MODE* gfx_use_mode(int16_t n) {
  GFX_MODE_NODE* node = gfx_find_mode(n);
  if (!node) return nullptr;
  free_row_lists();
  Windows w;
  if (n == 0) {
    pc::bios_set_mode(vga_mode);
    // Mode 0 is described as two windows on the same 64 KB segment, so the code below needs no
    // special case. Its 200 rows of 320 bytes take 64000 bytes and all lie at position 0.
    w = {win_exists | win_readable, win_exists | win_writeable, vga_segment, vga_segment, 64, 64};
  } else {
    if (pc::vbe_set_mode(node->adapter_mode) != pc::vbe_ok) return nullptr;
    uint8_t info[256] = {};
    pc::vbe_mode_info(node->adapter_mode, info);
    w = windows_of(info);
  }
  // Must come before the window setters and lay_out_rows, which read gfx_mode. Being a copy, it
  // can have its clip limits changed without touching the list entry, and choosing the mode again
  // resets them.
  gfx_mode = node->mode;
  if ((w.a_attr & win_readable) && (w.b_attr & win_writeable)) {
    gfx_rd_win_num = 0;
    gfx_rd_win_seg = pc::real_ptr(w.a_seg, 0);
    gfx_wr_win_num = 1;
    gfx_wr_win_seg = pc::real_ptr(w.b_seg, 0);
  } else {
    gfx_rd_win_num = 1;
    gfx_rd_win_seg = pc::real_ptr(w.b_seg, 0);
    gfx_wr_win_num = 0;
    gfx_wr_win_seg = pc::real_ptr(w.a_seg, 0);
  }
  // Brings the recorded positions and the adapter into step, as row access trusts the recorded
  // numbers. In mode 0 both calls return at once and the addresses set above stay.
  gfx_set_rd_blk_num(0);
  gfx_set_wr_blk_num(0);
  gfx_block_list = static_cast<uint16_t*>(pc::farcalloc(gfx_mode.height, sizeof(uint16_t)));
  if (!gfx_block_list) return nullptr;
  gfx_offset_list = static_cast<uint16_t*>(pc::farcalloc(gfx_mode.height, sizeof(uint16_t)));
  if (!gfx_offset_list) {
    free_row_lists();
    return nullptr;
  }
  lay_out_rows(uint32_t(w.granularity_kb) * 1024, uint32_t(w.size_kb) * 1024);
  return &node->mode;
}

// gfx_rd_win_seg and gfx_wr_win_seg are not fixed segment words here: the emulated
// adapter's window is its own mapping, whose host address follows its position, so each
// move takes the window's address afresh.
void gfx_set_rd_blk_num(uint16_t p) {
  // Mode 0 has a single fixed view of screen memory, so there is nothing to move.
  if (gfx_mode.number == 0) return;
  gfx_rd_blk_num = p;
  pc::vbe_set_window(gfx_rd_win_num, p);
  gfx_rd_win_seg = pc::vbe_window_address(gfx_rd_win_num);
}

void gfx_set_wr_blk_num(uint16_t p) {
  if (gfx_mode.number == 0) return;
  gfx_wr_blk_num = p;
  pc::vbe_set_window(gfx_wr_win_num, p);
  gfx_wr_win_seg = pc::vbe_window_address(gfx_wr_win_num);
}

// Does nothing unless the system is initialised, so a second call is harmless; clearing the flag
// lets gfx_init_system start afresh.
void gfx_shutdown() {
  if (gfx_init_done != 1) return;
  gfx_set_palette(gfx_old_palette);
  if (gfx_vesa_present)
    pc::vbe_set_mode(gfx_old_mode);
  else
    pc::bios_set_mode(uint8_t(gfx_old_mode));
  if (gfx_bitmap_list) pc::farfree(gfx_bitmap_list);
  gfx_bitmap_list = nullptr;
  free_row_lists();
  gfx_free_modes();
  gfx_free_fonts();
  gfx_mode_count = 0;
  gfx_font_count = 0;
  gfx_init_done = 0;
}
