// The high-score files: nine tables of nine entries per board size, shared between copies
// of the program through an exclusive open.
#pragma once

#include <cstdint>

constexpr int hiscore_entry_size = 21;
constexpr int hiscore_entries = 9;
constexpr int hiscore_table_size = hiscore_entry_size * hiscore_entries;  // 189
constexpr int hiscore_tables = 9;
constexpr int score_file_size = hiscore_table_size * hiscore_tables;  // 1701

// One entry as it is stored: 11 name bytes, then little-endian score (int32), blocks,
// seconds and board (int16), 21 bytes without padding, each field at its offset below.
constexpr int hiscore_score_at = 11;
constexpr int hiscore_blocks_at = 15;
constexpr int hiscore_seconds_at = 17;
constexpr int hiscore_board_at = 19;
static_assert(hiscore_board_at + 2 == hiscore_entry_size);
struct HISCORE {
  char name[11];
  int32_t score;
  int16_t blocks;
  int16_t seconds;
  int16_t board;
};

extern uint8_t score_buffer[score_file_size];  // the image of the whole file

// Where the entry of rank r (0 to 8) of the table for level and speed starts in a file
// image.
uint8_t* hiscore_entry(uint8_t* image, int16_t level, int16_t speed, int16_t rank);
HISCORE read_hiscore(const uint8_t* entry);
void write_hiscore(uint8_t* entry, const HISCORE& e);

// Puts e into a table of nine entries below every entry whose score is equal or higher;
// the old rank 9 drops out. Returns 0 when e does not make the table.
int16_t insert_hiscore(uint8_t* table, const HISCORE& e);

// "TAVOrrcc.SCO" for the rows and columns of game_board.
constexpr int score_file_name_size = 24;
void score_file_name(char name[score_file_name_size]);

// Called once an entry is in its table and the file is written, with the entry, the old
// rank 9 that fell off and the table's nine entries as written (best first); set by the
// app.
extern void (*hiscore_entry_hook)(const HISCORE& entry, const HISCORE& dropped,
                                  const uint8_t* table);

// The open handle of the score file; ends the program when it cannot be had.
int open_score_file();
void update_hi_scores();
void display_high_scores();
void get_name(char* name);  // at least 11 bytes
