// Boot, the interrupt vectors, safe points and the delivery of timer ticks, scan codes and
// mouse events; the BIOS timer, system configuration and the mouse driver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "pc/internal.h"

namespace pc {
namespace {

struct State {
  Config config;
  Host* host = nullptr;
  Journal* journal = nullptr;
  std::vector<uint8_t> real = std::vector<uint8_t>(detail::real_size);
  IntVector vectors[256] = {};
  uint64_t ticks_delivered = 0;
  std::deque<uint8_t> scan_codes;
  std::deque<MouseEvent> mouse_events;
  bool delivering = false;
  // Mouse driver.
  uint16_t mouse_mask = 0;
  MouseHandler mouse_handler = nullptr;
  int16_t mickeys_x = 0, mickeys_y = 0;
  int16_t cursor_x = 0, cursor_y = 0;
  uint16_t buttons = 0;  // bit 0 left, bit 1 right
};

State* state = nullptr;

State& st() {
  if (!state) {
    std::fputs("pc: the machine is used before boot()\n", stderr);
    std::abort();
  }
  return *state;
}

// Configuration table of INT 15h C0h: length, model, sub-model, revision, feature bytes.
constexpr uint16_t config_table_off = 0x0100;

void bios_timer_tick(Regs&) {}

void bios_int15(Regs& r) {
  switch (r.ax >> 8) {
    case 0x4F:  // keyboard intercept: keep the scan code
      r.carry = true;
      break;
    case 0xC0:
      r.carry = false;
      r.es = detail::sysrom_seg;
      r.bx = config_table_off;
      break;
    default:
      r.carry = true;
      r.ax = (r.ax & 0x00FF) | 0x8600;  // function not supported
      break;
  }
}

void mouse_driver(Regs& r) {
  if (r.ax == 0) r.ax = mouse_reset();
  if (r.ax == 3) {
    int16_t x, y;
    mouse_position(&r.bx, &x, &y);
    r.cx = uint16_t(x);
    r.dx = uint16_t(y);
  }
}

void dos_critical_default(Regs& r) {
  r.ax = 3;
}

}  // namespace

// Filled before main() runs: a constant-initialized head, so that no order of the static
// constructors can lose a reset.
namespace {
FreshAtBoot* fresh_at_boot = nullptr;
}

FreshAtBoot::FreshAtBoot(void (*reset)()) : reset_(reset), next_(fresh_at_boot) {
  fresh_at_boot = this;
}

namespace detail {
const Config& config() {
  return st().config;
}
Journal* journal() {
  return state ? state->journal : nullptr;
}
}  // namespace detail

void set_journal(Journal* journal) {
  st().journal = journal;
}

void boot(const Config& config, Host* h) {
  teardown();
  for (const FreshAtBoot* f = fresh_at_boot; f; f = f->next_) f->reset_();
  state = new State;
  State& s = *state;
  s.config = config;
  s.host = h;
  s.vectors[0x1C] = bios_timer_tick;
  s.vectors[0x15] = bios_int15;
  s.vectors[0x24] = dos_critical_default;
  if (config.mouse) s.vectors[0x33] = mouse_driver;

  uint8_t* table = real_ptr(detail::sysrom_seg, config_table_off);
  const uint8_t cfg[] = {8,    0,    0xFC, 0x01, 0x00, uint8_t(config.kbd_intercept ? 0x70 : 0x60),
                         0x00, 0x00, 0x00, 0x00};
  std::memcpy(table, cfg, sizeof cfg);

  detail::heap_boot();
  detail::dos_boot();
  detail::keyboard_boot();
  detail::video_boot();
}

void teardown() {
  if (!state) return;
  detail::video_teardown();
  detail::dos_teardown();
  detail::heap_teardown();
  delete state;
  state = nullptr;
}

Host* host() {
  return st().host;
}

// The adapter decodes its windows' ranges; the rest is plain memory.
uint8_t* real_ptr(uint16_t segment, uint16_t offset) {
  const uint32_t linear = (uint32_t(segment) << 4) + offset;
  if (uint8_t* w = detail::window_byte(linear)) return w;
  return st().real.data() + linear;
}

// ---------------------------------------------------------------------------------------
// Input and safe points

void post_scan_code(uint8_t code) {
  st().scan_codes.push_back(code);
}

void post_mouse_motion(int16_t dx, int16_t dy) {
  st().mouse_events.push_back({true, dx, dy, 0x01});
}

uint16_t mouse_button_bit(int button, bool down) {
  return button == 0 ? (down ? 0x02 : 0x04) : (down ? 0x08 : 0x10);
}

void post_mouse_button(int button, bool down) {
  st().mouse_events.push_back({false, 0, 0, mouse_button_bit(button, down)});
}

void post_mouse_point(int16_t x, int16_t y, uint16_t buttons) {
  std::deque<MouseEvent>& pending = st().mouse_events;
  // Moves not yet delivered are one move to the last place: a fast pointer does not fill
  // the key queue with places it has left.
  if (!(buttons & 0x1E) && !pending.empty() && pending.back().mask == mouse_placed) {
    pending.back().x = x;
    pending.back().y = y;
    return;
  }
  MouseEvent e{false, 0, 0, uint16_t(mouse_placed | (buttons & 0x1E))};
  e.x = x;
  e.y = y;
  pending.push_back(e);
}

bool input_pending() {
  return !st().scan_codes.empty() || !st().mouse_events.empty();
}

void safe_point() {
  State& s = st();
  if (s.delivering) return;  // a handler that polls does not nest deliveries
  struct Delivering {
    bool& flag;
    explicit Delivering(bool& f) : flag(f) { flag = true; }
    ~Delivering() { flag = false; }  // also when a handler ends the program
  } delivering(s.delivering);
  s.host->pump();
  uint64_t due = s.host->ticks();
  if (s.journal) s.journal->safe_point(&due, &s.scan_codes, &s.mouse_events);
  // Handlers may replace vectors or post more input, so everything is re-read each time.
  for (; s.ticks_delivered < due; ++s.ticks_delivered) {
    Regs r;
    if (IntVector v = s.vectors[0x1C]) v(r);
  }
  while (!s.scan_codes.empty()) {
    uint8_t code = s.scan_codes.front();
    s.scan_codes.pop_front();
    Regs r;
    r.ax = 0x4F00 | code;
    r.carry = true;
    if (IntVector v = s.vectors[0x15]) v(r);
    if (r.carry) detail::keyboard_bios(uint8_t(r.ax));  // carry still set: the BIOS takes it
  }
  while (!s.mouse_events.empty()) {
    MouseEvent e = s.mouse_events.front();
    s.mouse_events.pop_front();
    if (e.motion) {
      // Counters are 16-bit and wrap like the driver's.
      s.mickeys_x = int16_t(uint16_t(s.mickeys_x) + uint16_t(e.dx));
      s.mickeys_y = int16_t(uint16_t(s.mickeys_y) + uint16_t(e.dy));
    }
    if (e.mask & mouse_placed) {
      s.cursor_x = e.x;
      s.cursor_y = e.y;
    }
    if (e.mask & 0x02) s.buttons |= 1;
    if (e.mask & 0x04) s.buttons &= uint16_t(~1u);
    if (e.mask & 0x08) s.buttons |= 2;
    if (e.mask & 0x10) s.buttons &= uint16_t(~2u);
    if (s.mouse_handler && (s.mouse_mask & e.mask) && s.vectors[0x33]) s.mouse_handler(e.mask);
  }
  s.host->present();
}

void halt() {
  st().host->halt(false);
  safe_point();
}

void halt_for_key() {
  st().host->halt(true);
  safe_point();
}

// ---------------------------------------------------------------------------------------
// Vectors

IntVector dos_get_vector(uint8_t n) {
  return st().vectors[n];
}
void dos_set_vector(uint8_t n, IntVector v) {
  st().vectors[n] = v;
}

// ---------------------------------------------------------------------------------------
// BIOS timer and configuration

uint32_t bios_ticks() {
  return st().host->time_of_day();
}

bool bios_system_config(const uint8_t** table) {
  Regs r;
  r.ax = 0xC000;
  bios_int15(r);
  if (r.carry) return false;
  *table = real_ptr(r.es, r.bx);
  return true;
}

// ---------------------------------------------------------------------------------------
// Mouse driver

uint16_t mouse_reset() {
  State& s = st();
  if (!s.config.mouse) return 0;
  s.mouse_mask = 0;
  s.mouse_handler = nullptr;
  s.mickeys_x = s.mickeys_y = 0;
  s.cursor_x = s.cursor_y = 0;
  return 0xFFFF;
}

void mouse_position(uint16_t* buttons, int16_t* x, int16_t* y) {
  const State& s = st();
  *buttons = s.buttons;
  *x = s.cursor_x;
  *y = s.cursor_y;
}

void mouse_swap_handler(uint16_t mask, MouseHandler handler, uint16_t* old_mask,
                        MouseHandler* old_handler) {
  State& s = st();
  if (old_mask) *old_mask = s.mouse_mask;
  if (old_handler) *old_handler = s.mouse_handler;
  s.mouse_mask = mask;
  s.mouse_handler = handler;
}

void mouse_motion(int16_t* dx, int16_t* dy) {
  State& s = st();
  *dx = s.mickeys_x;
  *dy = s.mickeys_y;
  s.mickeys_x = s.mickeys_y = 0;
}

}  // namespace pc
