// The recording format, shared by the recorder and the player (docs/replay.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/journal.h"
#include "pc/pc.h"
#include "record/replay.h"

namespace host {

constexpr const char* recording_magic = "tavo-recording";
constexpr int recording_version = 2;
// The version of what the emulated PC and the game do: raise it with every change that
// makes a run go otherwise for the same input, and record the corpus of
// tests/recordings/ again. A replay needs the rules version of its recording. Recordings
// of format version 1 named the program, 3.0, whose rules are version 1.
constexpr int rules_version = 1;

// FNV-1a, 64 bits: the checks of a recording and its checksum.
class Hash {
 public:
  void add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};
uint64_t hash_of(const void* data, size_t n);
uint64_t screen_hash();  // the picture as shown (a text mode: its mode number)
uint64_t card_hash(const pc::CardProfile& card);
std::string card_name(const pc::CardProfile& card);  // "custom" for none of the named cards

// Text in one word: bytes 21h-7Eh but '\' as they are, others as \xHH; empty as \-.
std::string escape(const std::string& text);
bool unescape(const std::string& word, std::string* text);
std::string hex64(uint64_t v);

const char* file_op_name(pc::FileOp op);
bool takes_name(pc::FileOp op);

// One record of the run, in the order of the recording.
struct Record {
  enum Kind : char {
    idle = 'p',       // a: safe points that deliver nothing
    ticks = 'r',      // a times: b safe points that deliver nothing, then one with c ticks
    input = 'i',      // one safe point: a ticks, then scan codes and mouse events
    console = 'c',    // a console key (value; -1 none)
    clock = 't',      // the BIOS time of day read (value)
    file = 'f',       // a file service and what it found
    snap = 's',       // the host took a snapshot (text: the file)
    output = 'o',     // the host wrote text to standard output
    host_exit = 'x',  // the host ended the run (value: the status)
    game = 'g',       // a game ended (check)
  };
  Kind kind;
  int line = 0;  // in the recording, from 1
  uint64_t a = 0, b = 0, c = 0;
  int64_t value = 0;
  std::vector<uint8_t> scan_codes;
  std::vector<pc::MouseEvent> mouse_events;
  // file
  pc::FileOp op = pc::FileOp::exists;
  std::string text;  // file name, snapshot file, host text
  int handle = -1;
  unsigned size = 0;
  pc::FileResult result;
  std::vector<uint8_t> data;  // read: the bytes
  uint64_t hash = 0;          // write: of the bytes; game: of the screen
  GameEnd game_end{};
};

// A recorder or a player: the host that the machine runs on, its journal and the session
// of the run.
class Journaled : public pc::Host, public pc::Journal, public Session {
 public:
  static Journaled* active;  // the one of the run in progress
  virtual void game_end(const GameEnd& game) = 0;
  virtual void snapshot(const std::string& file) = 0;
  virtual void entry(const EntryNote& note) = 0;
};

// The records of a recording, kept compact: each field that is not its default, as a
// variable-length number or bytes, behind a mask of the fields present (a few bytes for a
// safe point record, whose line in the recording takes about as many).
void encode_record(const Record& r, std::vector<uint8_t>* out);
// The record at *pos, which moves past it; false at the end.
bool decode_record(const std::vector<uint8_t>& in, size_t* pos, Record* r);

struct Recording {
  pc::Config config;
  std::vector<std::string> args;
  uint32_t clock = 0;
  std::vector<uint8_t> records;         // encoded, in order
  uint64_t safe_points = 0, ticks = 0;  // what the run goes through
  int end_line = 0;
  int status = 0;
  uint64_t screen = 0, stdout_hash = 0;
};

}  // namespace host
