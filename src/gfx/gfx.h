// The 256-colour graphics library: modes and screen-memory windows, fonts, colours and
// palettes, pixels, rectangles, lines, characters, and the palette and font files.
//
// Screen memory is reached only row by row: row y is visible through a window standing at
// position gfx_block_list[y] and starts at offset gfx_offset_list[y] in it. Reads go
// through the read window (gfx_rd_win_seg), writes through the write window
// (gfx_wr_win_seg). Whoever needs a row compares gfx_block_list[y] with gfx_rd_blk_num /
// gfx_wr_blk_num and calls gfx_set_rd_blk_num / gfx_set_wr_blk_num only when they differ.
//
// Primitives: gfx_ + optional f + get/set/rmw + _ + shape. Without f they clip against the
// clip limits of gfx_mode; with f they trust their arguments. All limits are inclusive.
// Argument orders: pixels (x, y, ...); rectangles (x1, x2, y1, y2, ...); lines
// (x1, y1, x2, y2, ...); vertical lines (x, y1, y2, ...); horizontal lines (y, x1, x2, ...);
// characters (x, y, code, ...); colour or table last.
// Operations that can fail return 1 / 0, or a pointer / null.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------
// Colours

struct COLOR {
  uint8_t red;  // 0-255; only the top 6 bits reach the adapter
  uint8_t green;
  uint8_t blue;
};
static_assert(sizeof(COLOR) == 3);

// 256 colours, entry 0 first: the body of the palette file. Passed as COLOR* (decays).
typedef COLOR PALETTE[256];
static_assert(sizeof(PALETTE) == 768);

// A read-modify-write table: a pixel of old value v becomes entry v.
typedef uint8_t RMW_TABLE[256];
static_assert(sizeof(RMW_TABLE) == 256);

// ---------------------------------------------------------------------------------------
// Modes

struct GFX_MODE {
  int16_t number;  // 0 = standard VGA 320x200, 1.. = accepted VESA modes
  int16_t x_min;   // clip limits, inclusive
  int16_t x_max;
  int16_t width;
  int16_t y_min;
  int16_t y_max;
  uint16_t height;
  uint16_t bytes_per_line;
  int16_t x_aspect;  // 4 x height
  int16_t y_aspect;  // 3 x width
};

struct GFX_MODE_NODE {
  GFX_MODE_NODE* next;
  uint16_t adapter_mode;  // 13h, or the VESA mode number
  GFX_MODE mode;
};

// ---------------------------------------------------------------------------------------
// Fonts

struct GFX_FONT {
  int16_t number;
  uint8_t glyph_width;        // pixels drawn per glyph row
  uint8_t cell_width;         // advance to the next character
  uint8_t glyph_height;       // rows per glyph
  uint8_t cell_height;        // the glyph's top row lies this many rows above the reference row
  uint16_t glyph_map[16];     // word k: codes 16k (bit 15) to 16k + 15 (bit 0)
  const uint8_t* glyph_data;  // glyphs of the present codes in ascending code order
};

// Size of a GFX_FONT in a font file: number, four sizes, map, a 4-byte null pointer.
constexpr unsigned gfx_font_image_size = 42;

struct GFX_FONT_NODE {
  GFX_FONT_NODE* next;
  int16_t in_rom;  // 1: glyph_data lies in the video BIOS; 0: a block owned by the entry
  GFX_FONT font;
};

// ---------------------------------------------------------------------------------------
// State

extern int16_t gfx_init_done;
extern int16_t gfx_vesa_present;
extern GFX_MODE_NODE* gfx_mode_list;
extern int16_t gfx_mode_count;
extern uint16_t gfx_old_mode;
extern PALETTE gfx_old_palette;
extern GFX_MODE gfx_mode;       // copy of the active mode
extern uint8_t gfx_rd_win_num;  // 0 = window A, 1 = window B
extern uint8_t gfx_wr_win_num;
extern uint8_t* gfx_rd_win_seg;    // first byte of the read window; changes with every move
extern uint8_t* gfx_wr_win_seg;    // first byte of the write window; changes with every move
extern uint16_t gfx_rd_blk_num;    // current position of the read window
extern uint16_t gfx_wr_blk_num;    // current position of the write window
extern uint16_t* gfx_block_list;   // per row: window position
extern uint16_t* gfx_offset_list;  // per row: offset of the row's first byte in the window

extern GFX_FONT_NODE* gfx_font_list;
extern int16_t gfx_font_count;
extern GFX_FONT gfx_font;                // copy of the current font
extern const uint8_t** gfx_bitmap_list;  // 256 glyph pointers of the current font, or null

// ---------------------------------------------------------------------------------------
// System, modes and windows

int16_t gfx_init_system();
GFX_MODE* gfx_query_mode(int16_t n);
GFX_MODE* gfx_use_mode(int16_t n);
void gfx_set_rd_blk_num(uint16_t p);
void gfx_set_wr_blk_num(uint16_t p);
void gfx_shutdown();

int16_t gfx_add_vga_mode();
int16_t gfx_add_vesa_modes();
GFX_MODE_NODE* gfx_new_mode();
GFX_MODE_NODE* gfx_find_mode(int16_t n);
void gfx_free_modes();

// ---------------------------------------------------------------------------------------
// Fonts and the font file

GFX_FONT* gfx_query_font(int16_t n);
GFX_FONT* gfx_use_font(int16_t n);
void gfx_add_rom_fonts();
GFX_FONT_NODE* gfx_new_font();
GFX_FONT_NODE* gfx_find_font(int16_t n);
void gfx_free_fonts();
// Bytes of glyph data the record describes; 0 when that would exceed 65535.
uint16_t gfx_font_data_size(const GFX_FONT* font);
GFX_FONT* gfx_read_font(const char* name);
GFX_FONT* gfx_write_font(int16_t n, const char* name);

// ---------------------------------------------------------------------------------------
// Colours and palettes (index: low byte used)

void gfx_get_color(uint16_t index, COLOR* color);
void gfx_set_color(const COLOR* color, uint16_t index);
void gfx_make_color(uint16_t red, uint16_t green, uint16_t blue, COLOR* color);
void gfx_copy_color(const COLOR* src, COLOR* dst);
void gfx_blend_color(const COLOR* a, const COLOR* b, int16_t w, COLOR* result);  // w 0..256
void gfx_get_palette(COLOR* palette);
void gfx_set_palette(const COLOR* palette);
void gfx_copy_palette(const COLOR* src, COLOR* dst);
void gfx_blend_palette(const COLOR* a, const COLOR* b, int16_t w, COLOR* result);
int16_t gfx_read_palette(const char* name, COLOR* palette);
int16_t gfx_write_palette(const COLOR* palette, const char* name);

// ---------------------------------------------------------------------------------------
// Pixels, rectangles and screens

uint8_t gfx_fget_pixel(int16_t x, int16_t y);
uint8_t gfx_get_pixel(int16_t x, int16_t y);  // 0 outside the clip rectangle
void gfx_fset_pixel(int16_t x, int16_t y, uint8_t color);
void gfx_set_pixel(int16_t x, int16_t y, uint8_t color);
void gfx_frmw_pixel(int16_t x, int16_t y, const uint8_t* table);
void gfx_rmw_pixel(int16_t x, int16_t y, const uint8_t* table);

void gfx_fset_block(int16_t x1, int16_t x2, int16_t y1, int16_t y2, uint8_t color);
void gfx_set_block(int16_t x1, int16_t x2, int16_t y1, int16_t y2, uint8_t color);
void gfx_frmw_block(int16_t x1, int16_t x2, int16_t y1, int16_t y2, const uint8_t* table);
void gfx_rmw_block(int16_t x1, int16_t x2, int16_t y1, int16_t y2, const uint8_t* table);
void gfx_set_screen(uint8_t color);
void gfx_rmw_screen(const uint8_t* table);

int16_t gfx_clip_block(int16_t& x1, int16_t& x2, int16_t& y1, int16_t& y2);

// ---------------------------------------------------------------------------------------
// Lines

void gfx_fset_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void gfx_set_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void gfx_frmw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* table);
void gfx_rmw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* table);

void gfx_fset_vline(int16_t x, int16_t y1, int16_t y2, uint8_t color);
void gfx_set_vline(int16_t x, int16_t y1, int16_t y2, uint8_t color);
void gfx_frmw_vline(int16_t x, int16_t y1, int16_t y2, const uint8_t* table);
void gfx_rmw_vline(int16_t x, int16_t y1, int16_t y2, const uint8_t* table);

void gfx_fset_hline(int16_t y, int16_t x1, int16_t x2, uint8_t color);
void gfx_set_hline(int16_t y, int16_t x1, int16_t x2, uint8_t color);
void gfx_frmw_hline(int16_t y, int16_t x1, int16_t x2, const uint8_t* table);
void gfx_rmw_hline(int16_t y, int16_t x1, int16_t x2, const uint8_t* table);

int16_t gfx_clip_line(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
int16_t gfx_clip_vline(int16_t x, int16_t& y1, int16_t& y2);
int16_t gfx_clip_hline(int16_t y, int16_t& x1, int16_t& x2);

// ---------------------------------------------------------------------------------------
// Characters of the current font; (x, y): leftmost glyph column, reference row

void gfx_fset_char(int16_t x, int16_t y, uint8_t code, uint8_t color);
void gfx_set_char(int16_t x, int16_t y, uint8_t code, uint8_t color);  // whole cell or nothing
void gfx_frmw_char(int16_t x, int16_t y, uint8_t code, const uint8_t* table);
void gfx_rmw_char(int16_t x, int16_t y, uint8_t code, const uint8_t* table);
