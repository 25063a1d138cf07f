// The display adapter: video memory seen through windows A and B, BIOS mode 13h, the
// VESA BIOS, the display combination, ROM fonts and the colour DAC.
#include <cstring>
#include <vector>

#include "pc/internal.h"
#include "pc/little_endian.h"

namespace pc {
namespace {

constexpr uint32_t vram_size = 4u << 20;
// place compares against the total with the slack, while vbe_info and vbe_set_mode count vram_size
// alone, so programs are told of 4 MB and no mode needs the extra 64 KB.
constexpr uint32_t vram_slack = 64u << 10;  // a window at the top still maps real bytes
constexpr uint32_t vram_total = vram_size + vram_slack;
constexpr uint32_t window_max = 64u << 10;

constexpr uint16_t mode_list_off = 0x0100;
constexpr uint16_t oem_string_off = 0x0000;

// A window shows video memory from position x granularity on: its current host address
// is taken afresh at every move, so that a move costs a function call.
struct Window {
  bool exists = false;
  uint16_t seg = 0;
  uint32_t size = 0;
  uint32_t granularity = 0;  // bytes
  uint16_t position = 0;
  uint8_t* at = nullptr;  // the window's first byte
};

struct Video {
  std::vector<uint8_t> memory = std::vector<uint8_t>(vram_total);
  // What a window beyond the memory shows: bytes that do not last.
  std::vector<uint8_t> nowhere = std::vector<uint8_t>(window_max);
  uint16_t mode = 0x03;  // BIOS or VESA mode number
  bool graphics = false;
  uint16_t width = 0, height = 0;
  uint32_t pitch = 0;
  Window win[2];
  uint32_t window_moves = 0;
  uint32_t mode_generation = 0;
  // DAC
  uint8_t dac[768] = {};
  uint8_t dac_write = 0, dac_read = 0, dac_write_c = 0, dac_read_c = 0;
  bool dac_reading = false;
  uint32_t dac_generation = 0;
};

// Null before video_boot and after video_teardown. window_byte tests for that; the functions that
// use the adapter's state directly need a booted machine.
Video* video = nullptr;

// The product is taken in 64 bits because a 16-bit position times a 64 KB granularity can pass 32
// bits. With 4 KB steps, position 1024 starts at 4194304 and its 64 KB end exactly at vram_total,
// so it maps real memory; position 1025 shows nowhere instead.
void place(Window& w) {
  uint64_t from = uint64_t(w.position) * w.granularity;
  if (from + w.size <= vram_total) {
    w.at = video->memory.data() + from;
  } else {
    // Cleared at every such move, so what was written beyond the memory is gone when a window next
    // lands there.
    std::memset(video->nowhere.data(), 0, window_max);
    w.at = video->nowhere.data();
  }
}

void enter_mode(uint16_t number, bool graphics, uint16_t width, uint16_t height, uint32_t pitch,
                Window a, Window b) {
  Video& v = *video;
  std::memset(v.memory.data(), 0, vram_total);
  v.win[0] = a;
  v.win[1] = b;
  for (Window& w : v.win)
    if (w.exists) place(w);
  v.mode = number;
  v.graphics = graphics;
  v.width = width;
  v.height = height;
  v.pitch = pitch;
  *real_ptr(0x0040, 0x0049) = uint8_t(number);
  // Counts mode sets, not changes: setting the same mode again clears the picture too, and a host
  // comparing generations must notice.
  ++v.mode_generation;
  detail::text_clear();
}

const VesaMode* find_vesa(uint16_t number) {
  for (const VesaMode& m : detail::config().card.modes)
    if (m.number == number) return &m;
  return nullptr;
}

bool vesa() {
  return detail::config().card.vesa;
}
// In the VBE convention AL is 4Fh when the function exists and AH is 1 when the call failed;
// vbe_unsupported has an AL of 0, as from a BIOS without VESA.
constexpr uint16_t vbe_failed = 0x014F;
constexpr uint16_t vbe_unsupported = 0x4F00;

// An 8-bit mode of one plane with 64 KB windows moved in 4 KB steps. By the VBE attribute bits
// window A (0x03) exists and is readable, and window B (0x05) exists and is writable, so a program
// reads at A000h and writes at B000h.
VesaMode packed(uint16_t number, uint16_t width, uint16_t height, uint16_t pitch) {
  return {number, 0x1B, 0x03, 0x05, 4, 64, 0xA000, 0xB000, pitch, width, height, 1, 8, 4};
}

}  // namespace

// Builds the full mode list first, then changes only what sets the chosen card apart. The planar
// mode's pitch is per plane, 800 / 8 = 100 bytes; the direct mode's is 640 x 2 = 1280. Both are
// listed and described, but vbe_set_mode refuses them.
CardProfile card_profile(Card card) {
  CardProfile p;
  VesaMode planar = packed(0x102, 800, 600, 100);
  planar.planes = 4;
  planar.bpp = 4;
  planar.memory_model = 3;
  VesaMode direct = packed(0x110, 640, 480, 1280);
  direct.bpp = 15;
  direct.memory_model = 6;
  // Mode 0x103 has rows of 832 bytes for 800 pixels, so whoever draws or shows it must step by
  // pitch and not by width.
  p.modes = {packed(0x100, 640, 400, 640),
             planar,
             packed(0x101, 640, 480, 640),
             packed(0x103, 800, 600, 832),
             direct,
             packed(0x105, 1024, 768, 1024),
             packed(0x107, 1280, 1024, 1280),
             packed(0x120, 1600, 1200, 1600)};
  switch (card) {
    case Card::svga:
      break;
    case Card::no_vesa:
      p.vesa = false;
      break;
    case Card::gran64k:
      // A position now counts 64 KB: position 1 starts at byte 65536 where the other cards start
      // at 4096.
      for (VesaMode& m : p.modes) m.granularity_kb = 64;
      break;
    case Card::window_a_only:
      // The one window both reads and writes. Bit 0 of window B's attribute is clear, so
      // vbe_set_mode leaves that window absent.
      for (VesaMode& m : p.modes) {
        m.win_a_attr = 0x07;
        m.win_b_attr = 0;
        m.win_b_seg = 0;
      }
      break;
    case Card::no_vga:
      p.vga = false;
      break;
  }
  return p;
}

// Names match exactly, case included; on false *card is left as it was.
bool parse_card(const char* name, Card* card) {
  static const struct {
    const char* name;
    Card card;
  } names[] = {{"svga", Card::svga},
               {"novesa", Card::no_vesa},
               {"gran64k", Card::gran64k},
               {"winaonly", Card::window_a_only},
               {"novga", Card::no_vga}};
  for (const auto& n : names) {
    if (std::strcmp(name, n.name) == 0) {
      *card = n.card;
      return true;
    }
  }
  return false;
}

namespace detail {

// The configuration must be chosen before this, since the mode list is copied from it into the
// ROM. Setting mode 3 comes last because enter_mode needs video to be allocated.
void video_boot() {
  video = new Video;

  // The VESA BIOS's tables in the video ROM.
  const char oem[] = "PC VIDEO ADAPTER";
  // sizeof takes in the closing zero, which ends the string for the program that follows
  // vbe_info's pointer.
  std::memcpy(real_ptr(rom_seg, oem_string_off), oem, sizeof oem);
  uint8_t* list = real_ptr(rom_seg, mode_list_off);
  for (const VesaMode& m : config().card.modes) {
    put_le16(list, m.number);
    list += 2;
  }
  put_le16(list, 0xFFFF);

  bios_set_mode(0x03);
}

// Turns a real-mode linear address into the host byte under a window, or null where no window
// lies, as in the text modes. With window B at B000h, linear 0xB0010 is its byte 0x10. The result
// holds only until that window moves.
uint8_t* window_byte(uint32_t linear) {
  if (!video) return nullptr;
  for (const Window& w : video->win) {
    const uint32_t base = uint32_t(w.seg) << 4;
    if (w.exists && linear >= base && linear - base < w.size) return w.at + (linear - base);
  }
  return nullptr;
}

void video_teardown() {
  delete video;
  video = nullptr;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Video BIOS

bool bios_display_combination(uint8_t* active_code) {
  *active_code = detail::config().card.vga ? 0x08 : 0x07;
  return true;
}

void bios_set_mode(uint8_t mode) {
  // Bit 7 asks a BIOS to keep the memory's contents; it is dropped, so 0x93 sets mode 13h and
  // clears the memory just as 0x13 does.
  mode &= 0x7F;
  if (mode == 0x13) {
    Window a{true, 0xA000, window_max, window_max, 0, nullptr};
    enter_mode(0x13, true, 320, 200, 320, a, Window{});
  } else {
    enter_mode(mode, false, 0, 0, 0, Window{}, Window{});
  }
}

// Reads the BIOS data area and not video->mode, so it gives what a program stored there, and only
// the low byte of a VESA number: 0x01 for mode 0x101.
uint8_t bios_video_mode() {
  return *real_ptr(0x0040, 0x0049);
}

const uint8_t* bios_font(uint8_t selector) {
  switch (selector) {
    case 0x02:
      return detail::rom_font_8x14();
    case 0x03:
      return detail::rom_font_8x8();
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------------------
// VESA BIOS

uint16_t vbe_info(uint8_t buf[256]) {
  if (!vesa()) return vbe_unsupported;
  std::memset(buf, 0, 256);
  std::memcpy(buf, "VESA", 4);
  put_le16(buf + 0x04, 0x0102);
  put_le16(buf + 0x06, oem_string_off);
  put_le16(buf + 0x08, detail::rom_seg);
  put_le16(buf + 0x0E, mode_list_off);
  put_le16(buf + 0x10, detail::rom_seg);
  put_le16(buf + 0x12, uint16_t(vram_size >> 16));  // in 64 KB units
  return vbe_ok;
}

uint16_t vbe_mode_info(uint16_t mode, uint8_t buf[256]) {
  if (!vesa()) return vbe_unsupported;
  // The two top bits are request flags and not part of the number: 0x8101 finds mode 0x101.
  const VesaMode* m = find_vesa(mode & 0x3FFF);
  if (!m) return vbe_failed;
  std::memset(buf, 0, 256);
  put_le16(buf + 0x00, m->attributes);
  buf[0x02] = m->win_a_attr;
  buf[0x03] = m->win_b_attr;
  put_le16(buf + 0x04, m->granularity_kb);
  put_le16(buf + 0x06, m->window_kb);
  put_le16(buf + 0x08, m->win_a_seg);
  put_le16(buf + 0x0A, m->win_b_seg);
  put_le16(buf + 0x10, m->pitch);
  put_le16(buf + 0x12, m->width);
  put_le16(buf + 0x14, m->height);
  buf[0x16] = 8;   // character cell width
  buf[0x17] = 14;  // character cell height
  buf[0x18] = m->planes;
  buf[0x19] = m->bpp;
  buf[0x1A] = 1;  // banks
  buf[0x1B] = m->memory_model;
  return vbe_ok;
}

// Every check comes before enter_mode, so a refused mode leaves the current picture, windows and
// mode number untouched.
uint16_t vbe_set_mode(uint16_t mode) {
  if (!vesa()) return vbe_unsupported;
  uint16_t number = mode & 0x3FFF;
  if (number < 0x100) {  // a standard BIOS mode
    bios_set_mode(uint8_t(number));
    return vbe_ok;
  }
  const VesaMode* m = find_vesa(number);
  if (!m || m->bpp != 8 || m->planes != 1 || m->memory_model != 4) return vbe_failed;
  uint32_t gran = uint32_t(m->granularity_kb) << 10;
  uint32_t size = uint32_t(m->window_kb) << 10;
  if (size == 0 || size > window_max || gran == 0) return vbe_failed;
  if (uint64_t(m->pitch) * m->height > vram_size) return vbe_failed;
  Window w[2];
  const uint8_t attr[2] = {m->win_a_attr, m->win_b_attr};
  const uint16_t seg[2] = {m->win_a_seg, m->win_b_seg};
  for (int i = 0; i < 2; ++i) {
    if (!(attr[i] & 1)) continue;
    // A window must end within real memory: segment B000h with 64 KB ends at 0xC0000.
    if ((uint32_t(seg[i]) << 4) + size > detail::real_size) return vbe_failed;
    w[i] = Window{true, seg[i], size, gran, 0, nullptr};
  }
  enter_mode(number, true, m->width, m->height, m->pitch, w[0], w[1]);
  return vbe_ok;
}

uint16_t vbe_current_mode(uint16_t* mode) {
  if (!vesa()) return vbe_unsupported;
  *mode = video->mode;
  return vbe_ok;
}

void vbe_set_window(uint8_t window, uint16_t position) {
  if (!vesa() || window > 1) return;
  // Counted before the checks below, so a move asked for in a mode without VESA windows counts
  // too.
  ++video->window_moves;
  Window& w = video->win[window];
  if (!w.exists || video->mode < 0x100) return;
  w.position = position;
  place(w);
}

// Ask again after each vbe_set_window: the move changes this address, and the old one still points
// at the earlier part of memory. Null for a window that the mode does not have.
uint8_t* vbe_window_address(uint8_t window) {
  return window > 1 ? nullptr : video->win[window].at;
}

uint16_t vbe_window_position(uint8_t window) {
  return window > 1 ? 0 : video->win[window].position;
}
uint32_t vbe_window_moves() {
  return video->window_moves;
}

// ---------------------------------------------------------------------------------------
// What the host shows

Screen screen() {
  const Video& v = *video;
  return Screen{v.graphics, v.width, v.height, v.pitch, v.memory.data()};
}

void dac_read_all(uint8_t rgb6[768]) {
  std::memcpy(rgb6, video->dac, 768);
}
uint32_t dac_generation() {
  return video->dac_generation;
}
uint32_t mode_generation() {
  return video->mode_generation;
}

// ---------------------------------------------------------------------------------------
// Ports: the DAC

void outp(uint16_t port, uint8_t value) {
  Video& v = *video;
  switch (port) {
    case 0x3C7:
      v.dac_read = value;
      v.dac_read_c = 0;
      v.dac_reading = true;
      break;
    case 0x3C8:
      v.dac_write = value;
      v.dac_write_c = 0;
      v.dac_reading = false;
      break;
    case 0x3C9:
      // Three writes make one colour, and the index then steps by itself, so a whole palette loads
      // after one write to 0x3C8. Index 5 with two components written stores at 5 * 3 + 2 = 17.
      // The DAC holds 6 bits: 0xFF becomes 63.
      v.dac[v.dac_write * 3 + v.dac_write_c] = value & 0x3F;
      ++v.dac_generation;
      if (++v.dac_write_c == 3) {
        v.dac_write_c = 0;
        ++v.dac_write;  // wraps from 255 to 0
      }
      break;
    default:
      break;
  }
}

uint8_t inp(uint16_t port) {
  Video& v = *video;
  switch (port) {
    case 0x3C7:
      return v.dac_reading ? 0x03 : 0x00;
    case 0x3C8:
      return v.dac_write;
    case 0x3C9: {
      // Reading has its own index and component count, so it does not disturb a colour half
      // written.
      uint8_t value = v.dac[v.dac_read * 3 + v.dac_read_c];
      if (++v.dac_read_c == 3) {
        v.dac_read_c = 0;
        ++v.dac_read;
      }
      return value;
    }
    default:
      return 0xFF;
  }
}

}  // namespace pc
