// The emulated PC: the services of DOS, the BIOS, the VGA/VESA adapter, the colour DAC,
// the keyboard and the mouse driver that the game and its libraries call, with the
// results those callers rely on. Hosts (host/) feed it time and input and show its screen.
//
// There are no threads. Interrupt handlers run only at safe points: safe_point(), halt(),
// halt_for_key() and dos_delay(). At a safe point the machine first runs the INT 1Ch
// handler once per timer tick that has fallen due, then passes every pending scan code to
// the INT 15h handler (function 4Fh), then every pending mouse event to the mouse event
// handler, and finally lets the host present the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace pc {

// ---------------------------------------------------------------------------------------
// Machine set-up

// Registers handed to a handler on a settable interrupt vector.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, es = 0;
  bool carry = false;
};
using IntVector = void (*)(Regs&);

// One VESA mode as the adapter's BIOS reports it through function 4F01h.
struct VesaMode {
  uint16_t number;          // VESA mode number
  uint16_t attributes;      // word 00h
  uint8_t win_a_attr;       // byte 02h: bit 0 exists, bit 1 readable, bit 2 writeable
  uint8_t win_b_attr;       // byte 03h
  uint16_t granularity_kb;  // word 04h
  uint16_t window_kb;       // word 06h
  uint16_t win_a_seg;       // word 08h
  uint16_t win_b_seg;       // word 0Ah
  uint16_t pitch;           // word 10h: bytes per scan line
  uint16_t width, height;   // words 12h, 14h
  uint8_t planes;           // byte 18h
  uint8_t bpp;              // byte 19h
  uint8_t memory_model;     // byte 1Bh: 4 packed pixel
};

struct CardProfile {
  bool vga = true;              // 1A00h reports an analog colour display (code 08h)
  bool vesa = true;             // 4F00h answers with the "VESA" signature
  std::vector<VesaMode> modes;  // in the order of the VESA mode list
};

enum class Card { svga, no_vesa, gran64k, window_a_only, no_vga };
CardProfile card_profile(Card card);
bool parse_card(const char* name, Card* card);  // "svga", "novesa", "gran64k", "winaonly", "novga"

struct Config {
  CardProfile card = card_profile(Card::svga);
  uint8_t dos_major = 5, dos_minor = 0;
  bool mouse = true;          // a mouse driver on INT 33h
  bool kbd_intercept = true;  // INT 15h C0h reports the keyboard intercept
  int fail_alloc = 0;         // the n-th far-heap allocation fails (0: none)
  // Console input from the keyboard (the BIOS buffer, fed by scan codes) instead of the
  // host's terminal.
  bool keyboard_console = false;
};

class Host;
// A fresh machine: text mode 03h, default vectors, empty heap, black DAC, and every
// FreshAtBoot reset run.
void boot(const Config& config, Host* host);
// Takes the machine down: closes open files, frees the far heap and the memory.
void teardown();
Host* host();

// The state of a module above the machine, set back at every boot to what it was when
// the process started: a run may end anywhere (the host ends it, or pc::Exit) and leave
// that state pointing into the torn-down machine's heap. A module defines one at
// namespace scope beside its globals, so that it is linked in exactly when they are.
class FreshAtBoot {
 public:
  explicit FreshAtBoot(void (*reset)());
  FreshAtBoot(const FreshAtBoot&) = delete;
  FreshAtBoot& operator=(const FreshAtBoot&) = delete;

 private:
  friend void boot(const Config&, Host*);
  void (*reset_)();
  FreshAtBoot* next_;
};

// Sets every variable given to its zero value (null, all zero; arrays element by element).
template <typename T>
void make_fresh(T& v) {
  if constexpr (std::is_array_v<T>) {
    for (auto& e : v) make_fresh(e);
  } else {
    v = T{};
  }
}
template <typename... T>
void make_fresh(T&... v) {
  (make_fresh(v), ...);
}

// ---------------------------------------------------------------------------------------
// The host side: where time, input and the picture really come from.

class Host {
 public:
  virtual ~Host() = default;
  // Timer ticks (1193182 / 65536 Hz) since boot; the machine delivers each one once.
  virtual uint64_t ticks() = 0;
  // Ticks since midnight now, for INT 1Ah function 00h.
  virtual uint32_t time_of_day() = 0;
  // Called at every safe point before the deliveries: post input with post_scan_code()
  // and post_mouse_*().
  virtual void pump() = 0;
  // Nothing to do until the next tick or input. for_key: the program waits for a key.
  virtual void halt(bool for_key) = 0;
  // A real-time wait of ms milliseconds (a virtual clock also moves by it).
  virtual void delay(unsigned ms) = 0;
  // Called at every safe point after the deliveries.
  virtual void present() {}
  // Program text, as written to the text screen too: standard output; direct console
  // output (the terminal, else stderr).
  virtual void write_stdout(const char* s, size_t n);
  virtual void write_console(const char* s, size_t n);
  // Console input from the terminal, unless the machine takes it from the keyboard: one
  // key without echo, -1 when the console has no more input.
  virtual int console_getch();
  // The program has ended (after its last safe point); the machine is still up, so what
  // it shows can still be read.
  virtual void ended() {}
};

// Input from the host, delivered at the next safe point in the order posted.
void post_scan_code(uint8_t code);
void post_mouse_motion(int16_t dx, int16_t dy);  // mickeys, right and down positive
void post_mouse_button(int button, bool down);   // 0 left, 1 right
// The event bit of a button going down or up: 02h/04h left, 08h/10h right.
uint16_t mouse_button_bit(int button, bool down);
// Direct pointing: the driver's cursor is placed at (x, y), pixels of the current mode,
// with the button events of `buttons` (02h/04h left down/up, 08h/10h right) or none (a
// move; moves not yet delivered are one). The handler gets them with the event bit
// mouse_placed.
void post_mouse_point(int16_t x, int16_t y, uint16_t buttons = 0);
bool input_pending();  // posted input not yet delivered

// What the adapter shows.
struct Screen {
  bool graphics;           // false in a text mode
  uint16_t width, height;  // pixels
  uint32_t pitch;          // bytes per row in video memory
  const uint8_t* pixels;   // row 0 of video memory
};
Screen screen();

// The text screen of the colour text modes: 80 x 25 cells, each a character and an
// attribute (bits 0-3 foreground, 4-7 background), and the cursor. A mode set
// clears it (spaces, light grey on black) and puts the cursor home; DOS output writes into
// it in a text mode as the BIOS teletype does.
constexpr int text_columns = 80, text_rows = 25;
constexpr int text_width = 640, text_height = 350;  // its picture: cells of 8 x 14 pixels
constexpr int text_refresh_hz = 70;                 // frames a second, for the cursor
struct TextCell {
  uint8_t ch, attr;
};
const TextCell* text_cells();  // row by row
void text_cursor(int* row, int* column);
uint32_t text_generation();  // changes with every change of the cells or the cursor
bool text_blank();           // no cell shows anything
// The 16 text colours, 8-bit RGB.
extern const uint8_t text_colors[16][3];
// The picture: text_width x text_height colour numbers 0-15, rows pitch bytes apart, at
// frame (of text_refresh_hz) of the cursor's blinking: the cursor, in the foreground
// colour over the cell's two bottom rows, shows in the first 8 frames of every 16.
void text_draw(uint8_t* pixels, size_t pitch, uint32_t frame);
void dac_read_all(uint8_t rgb6[768]);  // the 256 DAC entries, 6-bit components
uint32_t dac_generation();             // changes with every DAC write
uint32_t mode_generation();            // changes with every mode set

// ---------------------------------------------------------------------------------------
// Safe points and interrupts

void safe_point();
void halt();          // nothing to do until the next interrupt
void halt_for_key();  // the input wait: the same, and the program waits for a key

// Interrupts never preempt the main flow here; the guard keeps the intent visible.
class IrqGuard {
 public:
  IrqGuard() = default;
  IrqGuard(const IrqGuard&) = delete;
  IrqGuard& operator=(const IrqGuard&) = delete;
};

// ---------------------------------------------------------------------------------------
// DOS (INT 21h) and the critical-error hook (INT 24h)

// The program ends: thrown by dos_exit, caught by the app (and by tests).
struct Exit {
  int code;
};
[[noreturn]] void dos_exit(int code);

void dos_version(uint8_t* major, uint8_t* minor);
void dos_write(const char* s);  // standard output
int dos_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void dos_console_write(const char* s);  // direct console output
int dos_getch();                        // keyboard_getch() or Host::console_getch()
// One edited line of at most max characters from the console: printable keys are stored
// and echoed, backspace and the left arrow (0 then 4Bh from the keyboard, ESC [ D from a
// terminal) take the last one back, Enter ends it; stored in buf with a 0 after it (buf
// holds max + 1). Returns its length, or -1 when the console has no input left at all.
int dos_read_line(char* buf, int max);
void dos_delay(unsigned ms);  // a safe point

IntVector dos_get_vector(uint8_t n);          // 21h/35h
void dos_set_vector(uint8_t n, IntVector v);  // 21h/25h

// Bits of a critical error's status word (the drive is in the low byte).
constexpr uint16_t critical_write = 0x0100;         // the failed call was a write
constexpr uint16_t critical_data_area = 0x0600;     // in the data area of the disk
constexpr uint16_t critical_fail_allowed = 0x0800;  // Fail is an allowed answer
constexpr uint16_t critical_not_disk = 0x8000;      // a character device, not a disk
// Answer to a critical error: 3 = fail the call. A handler may also end the program.
using CriticalHandler = int (*)(uint16_t error_code, uint16_t status, uint16_t header_seg,
                                uint16_t header_off);
void harderr(CriticalHandler handler);

// Files in the current directory. Handles are DOS's own, the lowest free one from 5 up
// (after the standard handles 0-4); -1 is failure.
bool dos_exists(const char* name);
bool dos_can_read_write(const char* name);
int dos_create_new(const char* name);             // must not exist yet; read/write, others refused
int dos_open_exclusive(const char* name);         // existing; read/write; every other opener,
                                                  // in this or another process, is refused
int dos_open_read(const char* name);              // "rb"
int dos_create(const char* name);                 // "wb": created or emptied
int dos_read(int handle, void* buf, unsigned n);  // bytes read, -1 on error
int dos_write(int handle, const void* buf, unsigned n);  // bytes written, -1 on error
bool dos_seek_start(int handle);
bool dos_close(int handle);
bool dos_delete(const char* name);
// Tests: the n-th disk read or write from now meets a device error (0: none).
void dos_fail_io(int n);

// The far heap. Every allocation of the game and its libraries comes from here.
void* farmalloc(unsigned long n);
void* farcalloc(unsigned long count, unsigned long size);
void farfree(void* block);
void heap_fail_nth(int n);  // the n-th allocation from now fails (0: none)
struct HeapStats {
  long allocations;  // successful allocations
  long frees;
  long live;       // blocks allocated and not yet freed
  long bad_frees;  // frees of a pointer that is not a live block
};
HeapStats heap_stats();

// ---------------------------------------------------------------------------------------
// BIOS

uint32_t bios_ticks();  // INT 1Ah function 00h: ticks since midnight
// INT 15h function C0h: false = carry set; else *table points to the configuration table.
bool bios_system_config(const uint8_t** table);

// Video BIOS, INT 10h.
bool bios_display_combination(uint8_t* active_code);  // 1A00h; false when unsupported
void bios_set_mode(uint8_t mode);                     // 00h
uint8_t bios_video_mode();                            // BIOS data area 0040h:0049h
const uint8_t* bios_font(uint8_t selector);           // 1130h: 02h 8x14, 03h 8x8 (0-127)

// Keyboard BIOS: scan codes that the INT 15h handler leaves (carry set) go, as INT 09h
// takes them, into the 15-key buffer: a word each, scan code high, character low (0 for
// keys without one), by the US layout, the shift keys, Ctrl, Alt, Caps Lock and Num Lock
// (on at boot). A full buffer drops the key.
bool bios_key_ready();    // INT 16h function 01h
uint16_t bios_get_key();  // INT 16h function 00h: waits at halt_for_key() for a key
// DOS's key without echo from the keyboard: waits for a key; an extended key gives 0 and
// then its scan code at the next call.
int keyboard_getch();
// The character of a key of the US layout's main block (make codes 02h-35h), plain or
// shifted; 0 for a code outside it or a key without one (Enter, Ctrl, Tab, ...).
char us_layout_char(uint8_t code, bool shifted);

// VESA BIOS extension, INT 10h function 4Fxxh; each returns the status (004Fh = success).
constexpr uint16_t vbe_ok = 0x004F;
uint16_t vbe_info(uint8_t buf[256]);                      // 4F00h
uint16_t vbe_mode_info(uint16_t mode, uint8_t buf[256]);  // 4F01h
uint16_t vbe_set_mode(uint16_t mode);                     // 4F02h
uint16_t vbe_current_mode(uint16_t* mode);                // 4F03h
void vbe_set_window(uint8_t window, uint16_t position);   // 4F05h, sub-function 0
// The window's first byte as it stands now: video memory + position x granularity. It
// changes with every move of the window (null when the mode has no such window).
uint8_t* vbe_window_address(uint8_t window);
// For tests: a window's position and the number of 4F05h calls since boot.
uint16_t vbe_window_position(uint8_t window);
uint32_t vbe_window_moves();

// A real-mode address: the adapter's windows (their segments as 4F01h reports them, and
// A000h in mode 13h) and the tables of the BIOS (such as the VESA mode list). A window's
// bytes are those of its current position: a pointer into it is good until it moves.
uint8_t* real_ptr(uint16_t segment, uint16_t offset);

// I/O ports: the DAC at 3C7h (read index), 3C8h (write index), 3C9h (data, 6 bits).
void outp(uint16_t port, uint8_t value);
uint8_t inp(uint16_t port);

// Mouse driver, INT 33h (present when dos_get_vector(0x33) is not null).
using MouseHandler = void (*)(uint16_t event_mask);
// Event bit of the events of direct pointing, beside the driver's 01h-10h.
constexpr uint16_t mouse_placed = 0x80;
uint16_t mouse_reset();  // function 0: FFFFh when a mouse is present; the cursor at (0, 0)
// Function 03h: the buttons held (bit 0 left, bit 1 right) and the cursor position in
// pixels, where the host last placed it; motion in mickeys does not move it.
void mouse_position(uint16_t* buttons, int16_t* x, int16_t* y);
void mouse_swap_handler(uint16_t mask, MouseHandler handler, uint16_t* old_mask,
                        MouseHandler* old_handler);  // function 14h
void mouse_motion(int16_t* dx, int16_t* dy);         // function 0Bh

}  // namespace pc
