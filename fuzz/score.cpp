// The score file's read and update after a game, on any file and any finished game. The
// input is a header (see Game) and then the file's bytes. What must hold:
// - a file shorter than 1701 bytes is refused with the read error, which names it, and left
//   as it was;
// - a score that does not beat rank 9 of its table changes nothing and asks for no name;
// - one that does is inserted as the table's own walk from rank 9 does it, with the name
//   typed, into the table as it is read again after the name (another copy of the program
//   may have written the file meanwhile); the first 1701 bytes are written back, the other
//   tables and every byte behind them as they were, and a fresh read gives what was
//   written;
// - a device error in any transfer ends with that transfer's error and leaves the file as
//   the transfers before it left it;
// - no other file appears.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "check.h"
#include "game/board.h"
#include "game/clock.h"
#include "game/layout.h"
#include "game/settings.h"
#include "input/input.h"
#include "pc/pc.h"
#include "shell/hiscore.h"
#include "shell/startup.h"
#include "support/machine.h"

namespace {

constexpr const char* file_name = "TAVO1316.SCO";
constexpr int16_t rows = 13, cols = 16;

// The keys a game header can type, by the low 4 bits of a key byte; 0 ends the keys.
struct Key {
  const char* name;
  uint8_t code;  // as get_key gives it
};
constexpr Key keys[16] = {{"", 0},          {"a", 'a'},       {"Z", 'Z'},      {"5", '5'},
                          {"space", ' '},   {"backspace", 8}, {"{", '{'},      {"~", '~'},
                          {"left", 0x84},   {"right", 0x86},  {"enter", 0x0D}, {"up", 0x88},
                          {"escape", 0x1B}, {"/", '/'},       {"z", 'z'},      {"tab", 9}};

// The finished game, the typing, and what goes wrong: the first 36 bytes of the input.
struct Game {
  int16_t level, speed;
  bool no_file;         // no score file yet
  bool other_copy;      // another copy writes the file while the name is typed
  bool read_only;       // the file may not be written
  int fail_io;          // the n-th disk transfer meets a device error (0: none)
  int32_t other_score;  // the other copy's file: the game's table all at this score
  HISCORE entry;
  std::vector<uint8_t> typed;  // the codes typed, then Enter for the name and the table
  std::string script;
};
constexpr size_t game_size = 36;

int16_t get16(const uint8_t* p) {
  return int16_t(uint16_t(p[0] | p[1] << 8));
}
int32_t get32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// Bytes 0 and 1: level and speed (mod 3); 2: bit 0 no file, bit 1 another copy, bit 2 read
// only, bits 4-7 the failing transfer; 3-6 score, 7-8 blocks, 9-10 seconds, 11-12 board
// (little-endian); 13-31 key bytes; 32-35 the other copy's score.
Game read_game(const uint8_t* p) {
  Game g;
  g.level = int16_t(p[0] % 3);
  g.speed = int16_t(p[1] % 3);
  g.no_file = p[2] & 1;
  g.other_copy = p[2] & 2;
  g.read_only = (p[2] & 4) && !g.no_file;
  g.other_score = get32(p + 32);
  g.fail_io = p[2] >> 4;
  g.entry.score = get32(p + 3);
  g.entry.blocks = get16(p + 7);
  g.entry.seconds = get16(p + 9);
  g.entry.board = get16(p + 11);
  // Keys go one a tick, so that the 20-code queue never fills.
  g.script = "wait 2\n";
  for (size_t i = 13; i < 32 && keys[p[i] & 15].code; i++) {
    g.typed.push_back(keys[p[i] & 15].code);
    g.script += std::string("key ") + keys[p[i] & 15].name + "\nwait 1\n";
  }
  g.typed.insert(g.typed.end(), {0x0D, 0x0D});
  g.script += "key enter\nwait 1\nkey enter\n";
  return g;
}

// The name as the prompt builds it from the codes typed up to the first Enter.
void type_name(const std::vector<uint8_t>& typed, char name[11]) {
  std::memcpy(name, "          ", 11);
  int pos = 0;
  for (uint8_t c : typed) {
    if (c == 0x0D) return;
    if (c >= 0x20 && c <= 0x7A && pos < 10) name[pos++] = char(c);
    if (c == 0x08 && pos > 0) name[--pos] = ' ';
  }
}

std::vector<uint8_t> fresh_file() {
  std::vector<uint8_t> f;
  for (int i = 0; i < 81; i++) {
    const uint8_t entry[21] = {'.', '.', '.', '.', '.', '.', '.', '.',
                               '.', '.', 0,   0,   0,   0,   0,   uint8_t(rows * cols),
                               0,   0,   0,   0,   0};
    f.insert(f.end(), entry, entry + 21);
  }
  return f;
}

// The table's walk from rank 9 up: each entry scoring less moves one down (rank 9 drops
// out) and the new entry takes its place.
bool insert(uint8_t* table, const uint8_t entry[21]) {
  const int32_t s = get32(entry + 11);
  if (get32(table + 8 * 21 + 11) >= s) return false;
  for (int r = 8; r >= 0; r--) {
    uint8_t* at = table + r * 21;
    if (get32(at + 11) >= s) continue;
    if (r < 8) std::memcpy(at + 21, at, 21);
    std::memcpy(at, entry, 21);
  }
  return true;
}

// The file with the entry in the game's table, if it makes the table.
bool insert(const std::vector<uint8_t>& file, const Game& g, const uint8_t entry[21],
            std::vector<uint8_t>* updated) {
  *updated = file;
  return insert(hiscore_entry(updated->data(), g.level, g.speed, 0), entry);
}

// The other copy's file, written on the first timer tick, which comes while the program
// waits for the first key of the name.
std::vector<uint8_t> other_file;
bool other_due = false;
void timer_and_other_copy(pc::Regs& r) {
  timer(r);
  if (!other_due) return;
  other_due = false;
  fuzz::write_file(file_name, other_file);
}

int run(void (*f)()) {
  try {
    f();
  } catch (const pc::Exit& e) {
    return e.code;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < game_size) return 0;
  Game g = read_game(data);
  const std::vector<uint8_t> given(data + game_size, data + size);

  test::Machine machine({}, g.script);
  fuzz::clear_here();
  if (!g.no_file) fuzz::write_file(file_name, given);
  if (g.read_only)
    std::filesystem::permissions(file_name, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);

  // The program as the play loop leaves it after a game.
  pc::harderr(dos_error_handler);
  FUZZ_CHECK(input_init() == 1 && init_graphics(0) == 1);
  game_board.rows = rows;
  game_board.cols = cols;
  old_timer_vector = pc::dos_get_vector(0x1C);
  pc::dos_set_vector(0x1C, timer_and_other_copy);
  other_due = g.other_copy;
  input_lf_arrow_code = 0x84;
  input_rt_arrow_code = 0x86;
  level = g.level;
  speed = g.speed;
  score = g.entry.score;
  blocks = g.entry.blocks;
  game_seconds = g.entry.seconds;
  board = g.entry.board;
  pc::dos_fail_io(g.fail_io);

  // The other copy's table: the game's table all at its score, named OTHER.
  std::vector<uint8_t> file = g.no_file ? fresh_file() : given;
  if (file.size() >= score_file_size) {
    other_file.assign(file.begin(), file.begin() + score_file_size);
    HISCORE other = {"OTHER     ", g.other_score, 1, 2, 3};
    for (int16_t r = 0; r < hiscore_entries; r++)
      write_hiscore(hiscore_entry(other_file.data(), g.level, g.speed, r), other);
  }

  const int code = run(update_hi_scores);
  other_due = false;

  // What should have happened, transfer by transfer.
  std::string message;
  bool exists = true, written = false;
  int transfer = 0;
  auto fails = [&] { return ++transfer == g.fail_io; };
  uint8_t entry[21];
  type_name(g.typed, g.entry.name);
  write_hiscore(entry, g.entry);
  if (g.no_file && fails()) {
    exists = false;
    message = "\nERROR: Could not open high score file\n";
  } else if (g.read_only) {
    message = "\nERROR: Could not open high score file\n";
  } else if (file.size() < score_file_size) {
    // One read finds the end at once, or two: the bytes there are, then the end.
    bool device = fails() || (!file.empty() && fails());
    message = "\nERROR: Could not read high score file\n";
    if (!device)
      message +=
          "TAVO1316.SCO is shorter than a score table: move it away or delete it, and "
          "the next game starts a new table\n";
  } else if (fails()) {
    message = "\nERROR: Could not read high score file\n";
  } else if (std::vector<uint8_t> updated; insert(file, g, entry, &updated)) {
    // The name was asked for; then the file is read again.
    if (g.other_copy) file = other_file;
    const bool still = insert(file, g, entry, &updated);
    if (fails()) {
      message = "\nERROR: Could not read high score file\n";
    } else if (still && fails()) {
      message = "\nERROR: Could not write high score file\n";
    } else if (still) {
      file = updated;
      written = true;
      if (fails()) message = "\nERROR: Could not read high score file\n";
    }
  }

  FUZZ_CHECK(code == (message.empty() ? -1 : 1));
  FUZZ_CHECK(machine.stdout_text() == message);
  FUZZ_CHECK(fuzz::files_here() ==
             (exists ? std::vector<std::string>{file_name} : std::vector<std::string>{}));
  if (exists) FUZZ_CHECK(fuzz::read_file(file_name) == file);
  pc::dos_fail_io(0);
  if (message.empty() && !written) {
    // The table as the menu shows it, scrolled with the keys typed.
    FUZZ_CHECK(run(display_high_scores) == -1);
    FUZZ_CHECK(fuzz::read_file(file_name) == file);
  }
  if (message.empty()) {
    // Read back through the program's own open: what it wrote.
    const int h = open_score_file();
    uint8_t back[score_file_size];
    FUZZ_CHECK(pc::dos_read(h, back, sizeof back) == int(sizeof back));
    pc::dos_close(h);
    FUZZ_CHECK(std::memcmp(back, score_buffer, sizeof back) == 0);
    FUZZ_CHECK(std::memcmp(back, file.data(), sizeof back) == 0);
  }
  shutdown();
  return 0;
}
