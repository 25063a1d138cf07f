/*
 * Keeps the score tables of one board size in a file and shows, checks and extends them.
 * Everything passes through score_buffer, which each read of the file replaces as a whole. After a
 * game, update_hi_scores reads the file, asks for a name if the score is high enough, then opens
 * and reads again before it inserts and writes. Handles are closed before the player is asked for
 * anything. A file that cannot be opened, read or written ends the program.
 */
#include "shell/hiscore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/board.h"
#include "game/clock.h"
#include "game/colors.h"
#include "game/layout.h"
#include "game/settings.h"
#include "gui/gui.h"
#include "input/input.h"
#include "input/keys.h"
#include "pc/little_endian.h"
#include "pc/pc.h"
#include "shell/startup.h"

// Its storage is static, so a table pointer into it outlives a new read; only the contents change.
uint8_t score_buffer[score_file_size];
void (*hiscore_entry_hook)(const HISCORE& entry, const HISCORE& dropped,
                           const uint8_t* table) = nullptr;

namespace {
const pc::FreshAtBoot fresh([] { pc::make_fresh(score_buffer); });
}  // namespace

// Nothing is range-checked: level and speed must be 0 to 2. Level 1, speed 2, rank 3 gives (1 * 3
// + 2) * 189 + 3 * 21 = 1008.
uint8_t* hiscore_entry(uint8_t* image, int16_t level, int16_t speed, int16_t rank) {
  return image + (level * 3 + speed) * hiscore_table_size + rank * hiscore_entry_size;
}

// The file's numbers are signed, in two's complement.
static int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(pc::get_le32(p));
}
static int16_t get16(const uint8_t* p) {
  return static_cast<int16_t>(pc::get_le16(p));
}

// Fields are taken one by one because the struct in memory may hold padding that the 21 stored
// bytes do not. The name is copied as it is and may lack a final 0.
HISCORE read_hiscore(const uint8_t* entry) {
  HISCORE e;
  std::memcpy(e.name, entry, sizeof e.name);
  e.score = get32(entry + hiscore_score_at);
  e.blocks = get16(entry + hiscore_blocks_at);
  e.seconds = get16(entry + hiscore_seconds_at);
  e.board = get16(entry + hiscore_board_at);
  return e;
}

void write_hiscore(uint8_t* entry, const HISCORE& e) {
  std::memcpy(entry, e.name, sizeof e.name);
  pc::put_le32(entry + hiscore_score_at, static_cast<uint32_t>(e.score));
  pc::put_le16(entry + hiscore_blocks_at, static_cast<uint16_t>(e.blocks));
  pc::put_le16(entry + hiscore_seconds_at, static_cast<uint16_t>(e.seconds));
  pc::put_le16(entry + hiscore_board_at, static_cast<uint16_t>(e.board));
}

// Looks at the last entry only, which relies on the table being sorted. A tie does not qualify, so
// a fresh table of zeros needs a score of at least 1.
static bool qualifies(const uint8_t* table, int32_t s) {
  return get32(table + (hiscore_entries - 1) * hiscore_entry_size + hiscore_score_at) < s;
}

int16_t insert_hiscore(uint8_t* table, const HISCORE& e) {
  if (!qualifies(table, e.score)) return 0;
  // From rank 9 upwards: every lower entry moves one down and the new one takes its place,
  // so the new entry ends directly below the last one scoring as much or more.
  for (int r = hiscore_entries - 1; r >= 0; r--) {
    uint8_t* entry = table + r * hiscore_entry_size;
    if (get32(entry + hiscore_score_at) < e.score) {
      // The last entry has no place below it; copying it would overwrite the start of the next
      // table, or run past the buffer.
      if (r < hiscore_entries - 1)
        std::memcpy(entry + hiscore_entry_size, entry, hiscore_entry_size);
      // Provisional: if the entry above scores less too, the next pass copies it over this one and
      // writes e one higher. With 90, 50, 50 and then zeros, a new 50 ends at index 3.
      write_hiscore(entry, e);
    }
  }
  return 1;
}

// Each board size has a file of its own: 8 rows and 10 columns give "TAVO0810.SCO".
void score_file_name(char name[score_file_name_size]) {
  std::snprintf(name, score_file_name_size, "TAVO%02d%02d.SCO", game_board.rows, game_board.cols);
}

// Whole transfers: a short count means the device or the file gave out. *ended: the file
// ended before n bytes (a read).
static bool read_all(int handle, uint8_t* buf, int n, bool* ended) {
  int got = 0;
  while (got < n) {
    // A read may bring fewer bytes than asked. 0 is the end of the file and a negative result an
    // error; both return false, and *ended tells them apart.
    int r = pc::dos_read(handle, buf + got, static_cast<unsigned>(n - got));
    *ended = r == 0;
    if (r <= 0) return false;
    got += r;
  }
  return true;
}
static bool write_all(int handle, const uint8_t* buf, int n) {
  int put = 0;
  while (put < n) {
    int r = pc::dos_write(handle, buf + put, static_cast<unsigned>(n - put));
    // Zero bytes written counts as failure too, or the loop would repeat without end.
    if (r <= 0) return false;
    put += r;
  }
  return true;
}

// Never returns, so callers close any handle they hold first.
[[noreturn]] static void score_file_error(const char* message) {
  shutdown();
  pc::dos_write(message);
  pc::dos_exit(1);
}

static void create_score_file(const char* name) {
  int h = pc::dos_create_new(name);
  if (h < 0) return;  // another copy may have created it meanwhile
  HISCORE fresh;
  // Ten dots and the final 0 fill the 11 bytes exactly.
  std::memcpy(fresh.name, "..........", sizeof fresh.name);
  fresh.score = 0;
  fresh.blocks = static_cast<int16_t>(game_board.rows * game_board.cols);
  fresh.seconds = 0;
  fresh.board = 0;
  // score_buffer serves as the workspace here; the read that follows the open fills it again.
  for (int i = 0; i < hiscore_tables * hiscore_entries; i++)
    write_hiscore(score_buffer + i * hiscore_entry_size, fresh);
  bool written = write_all(h, score_buffer, score_file_size);
  bool closed = pc::dos_close(h);
  // A partly written file would be refused as too short at every later read, so it is removed. A
  // failed close counts as a failed write.
  if (!written || !closed) pc::dos_delete(name);
}

int open_score_file() {
  char name[score_file_name_size];
  score_file_name(name);
  if (!pc::dos_exists(name)) create_score_file(name);
  int handle = -1;
  if (pc::dos_exists(name) && pc::dos_can_read_write(name)) {
    // Another copy may hold the file, so the open is tried again until clock_tick reaches 80. This
    // resets the shared counter, and whoever else was timing with it loses the count.
    clock_tick = 0;
    while (clock_tick < 80) {
      handle = pc::dos_open_exclusive(name);
      if (handle >= 0) break;
      pc::dos_delay(100);
    }
  }
  if (handle < 0) score_file_error("\nERROR: Could not open high score file\n");
  return handle;
}

// On success the handle stays open and belongs to the caller, with the file position after the
// last byte read.
static void read_score_file(int handle) {
  bool ended = false;
  if (!read_all(handle, score_buffer, score_file_size, &ended)) {
    pc::dos_close(handle);
    if (!ended) score_file_error("\nERROR: Could not read high score file\n");
    // A file too short to be a table: it may be a real one damaged, so it stays, and the
    // player learns which it is and how to start afresh.
    char name[score_file_name_size];
    char message[160];
    score_file_name(name);
    std::snprintf(message, sizeof message,
                  "\nERROR: Could not read high score file\n"
                  "%s is shorter than a score table: move it away or delete it, and the next "
                  "game starts a new table\n",
                  name);
    score_file_error(message);
  }
}

void update_hi_scores() {
  undraw_box(&game_box, color_grey);
  int handle = open_score_file();
  read_score_file(handle);
  // Released while the player types; held that long, it could make another copy's open give up.
  pc::dos_close(handle);
  uint8_t* table = hiscore_entry(score_buffer, level, speed, 0);
  if (!qualifies(table, score)) return;

  HISCORE e;
  get_name(e.name);
  e.score = score;
  e.blocks = blocks;
  e.seconds = game_seconds;
  e.board = board;

  // Read again under the exclusive hold: another copy may have written meanwhile.
  handle = open_score_file();
  read_score_file(handle);
  // Taken before the insertion, which overwrites the last rank.
  HISCORE dropped = read_hiscore(table + (hiscore_entries - 1) * hiscore_entry_size);
  // The other copy's entries may have raised the lowest score, and then nothing is written.
  if (!insert_hiscore(table, e)) {
    pc::dos_close(handle);
    return;
  }
  // The read left the position at the end, so without the seek the table would be appended.
  if (!pc::dos_seek_start(handle) || !write_all(handle, score_buffer, score_file_size)) {
    pc::dos_close(handle);
    score_file_error("\nERROR: Could not write high score file\n");
  }
  pc::dos_close(handle);
  if (hiscore_entry_hook) hiscore_entry_hook(e, dropped, table);
  display_high_scores();
}

void get_name(char* name) {
  draw_box(&name_box.box);
  print_in_box(&name_box, "   HIGH SCORE   ", 0);
  print_in_box(&name_box, "ENTER YOUR NAME:", 1);
  // Ten spaces and the final 0. Only the first ten bytes change later, so the name stays
  // terminated and padded.
  std::memcpy(name, "          ", 11);
  int16_t pos = 0;
  char line[24];
  for (;;) {
    std::snprintf(line, sizeof line, "  >%10s<  ", name);
    print_in_box(&name_box, line, 2);
    for (;;) {
      // As a signed value, a code of 0x80 or more is negative and fails the range test for
      // characters.
      auto c = static_cast<signed char>(input_as_button(get_key()));
      if (c == key_enter) {
        undraw_box(&name_box.box, color_grey);
        return;
      }
      if (c >= 0x20 && c <= 0x7A) {
        // An eleventh character is dropped: no break is reached, and the inner loop reads the next
        // key without redrawing.
        if (pos < 10) {
          name[pos++] = c;
          break;
        }
      } else if (c == key_backspace && pos > 0) {
        name[--pos] = ' ';
        break;
      }
    }
  }
}

// Rank column and the scrolled body of one table line; a body shorter than the offset
// shows nothing.
static void show_line(int16_t line, const char* rank, const char* body, int16_t offset) {
  char text[96];
  size_t len = std::strlen(body);
  std::snprintf(text, sizeof text, "%s%s", rank, body + std::min<size_t>(offset, len));
  print_in_box(&hiscore_box, text, line);
}

static int16_t show_table(const uint8_t* table, int16_t offset) {
  show_line(0, "RANK ", "   NAME      SCORE  BLOCKS   TIME  BOARD ", offset);
  // The rank column's 5 characters and the body's 41 make 46; what remains after scrolling tells
  // display_high_scores whether more lies to the right.
  int16_t header_length = static_cast<int16_t>(46 - offset);
  for (int r = 0; r < hiscore_entries; r++) {
    HISCORE e = read_hiscore(table + r * hiscore_entry_size);
    char rank[8];
    char body[80];
    std::snprintf(rank, sizeof rank, "(%d)  ", r + 1);
    // The stored name need not end in 0: never more than its 10 characters.
    std::snprintf(body, sizeof body, "%10.10s %8ld  %4d   %2d:%02d   %04d ", e.name,
                  static_cast<long>(e.score), e.blocks, e.seconds / 60, e.seconds % 60, e.board);
    show_line(static_cast<int16_t>(2 + r), rank, body, offset);
  }
  return header_length;
}

void display_high_scores() {
  undraw_box(&game_box, color_grey);
  draw_txtbox(&hiscore_box);
  // Read afresh, so entries that other copies wrote show up as well.
  int handle = open_score_file();
  read_score_file(handle);
  pc::dos_close(handle);

  const char* dashes = "------------------------------------------------";
  print_in_box(&hiscore_box, dashes, 1);
  print_in_box(&hiscore_box, dashes, 11);
  print_in_box(&hiscore_box, "<RET> FOR MENU", 12);
  // A left click now gives Enter and closes the table.
  input_lmb_press = key_enter;

  const uint8_t* table = hiscore_entry(score_buffer, level, speed, 0);
  int16_t offset = 0;
  int16_t header_length = show_table(table, offset);
  for (;;) {
    const uint8_t code = input_as_button(get_key());
    if (code == key_enter) break;
    if (code == key_left && offset > 0) {
      offset--;
    } else if (code == key_right && header_length > hiscore_box.cols) {
      offset++;
    } else {
      continue;
    }
    header_length = show_table(table, offset);
  }
  undraw_txtbox(&hiscore_box, color_grey);
}
