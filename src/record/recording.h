// The recording format, shared by the recorder and the player (docs/replay.md).
#pragma once

#include <cstdint>
#include <memory>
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
  Hash() = default;
  explicit Hash(uint64_t state) : h_(state) {}  // goes on from a value() of another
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
bool hash_word(const std::string& word, uint64_t* out);  // 16 digits, as hex64 writes them

const char* file_op_name(pc::FileOp op);
bool takes_name(pc::FileOp op);

// Safe points that deliver no input, as one run: `cells` times `cell_idle` that deliver
// nothing and one that delivers `cell_ticks` timer ticks, then `idle` that deliver
// nothing. A 'r' record is the cells, a 'p' record the idle ones. The recorder adds each
// safe point to a run; the player takes them from it one by one.
struct SafePointRun {
  uint64_t cells = 0, cell_idle = 0, cell_ticks = 0, idle = 0;

  bool empty() const { return cells == 0 && idle == 0; }
  // Adds a safe point that delivers ticks and no input. The cells that it cannot continue
  // are finished: they come back (to be written) and the run goes on with new ones.
  SafePointRun add(uint64_t ticks);
  // Takes the next safe point (the run is not empty): the ticks it delivers.
  uint64_t take();
  // The records of the run, in order, each ending in a newline ("" for an empty run).
  std::string lines() const;

 private:
  uint64_t cell_taken_ = 0;  // of the cell under way, the idle safe points taken
};

// A file service and what it found.
struct FileRecord {
  pc::FileOp op = pc::FileOp::exists;
  std::string name;   // the services that take one
  int handle = -1;    // the others
  uint32_t size = 0;  // read, write: the bytes asked for
  pc::FileResult result;
  std::vector<uint8_t> data;  // read: the bytes that came
  uint64_t data_hash = 0;     // write: of the bytes written
};

// One record of the run, in the order of the recording: its kind, and the fields of that
// kind.
struct Record {
  enum Kind : char {
    idle = 'p',          // run: idle safe points
    cells = 'r',         // run: cells of safe points
    input = 'i',         // one safe point: ticks, then scan_codes and mouse_events
    console = 'c',       // console_key (-1 none)
    clock = 't',         // time_of_day read
    file_service = 'f',  // file
    snap = 's',          // the host took a snapshot: text, the file
    output = 'o',        // the host wrote text to standard output
    host_exit = 'x',     // the host ended the run with status
    game = 'g',          // a game ended (game_end; screen_hash, a check)
  };
  Kind kind = idle;
  int line = 0;  // in the recording, from 1
  SafePointRun run;
  uint32_t ticks = 0;
  std::vector<uint8_t> scan_codes;
  std::vector<pc::MouseEvent> mouse_events;
  int32_t console_key = 0;
  uint32_t time_of_day = 0;
  FileRecord file;
  std::string text;
  int32_t status = 0;
  GameEnd game_end{};
  uint64_t screen_hash = 0;
};

// A recorder or a player: the host that the machine runs on, its journal and the session
// of the run.
class Journaled : public pc::Host, public pc::Journal, public Session {
 public:
  static Journaled* active;  // the one of the run in progress
  virtual void game_end(const GameEnd& game) = 0;
  virtual void snapshot(const std::string& file) = 0;
  virtual void entry(const EntryNote& note) = 0;

  // A recorder: the run so far as a whole recording (run_so_far), and whether a file that
  // the run wrote was closed since the last call (run_wrote).
  virtual bool so_far(std::string*) { return false; }
  virtual bool wrote() { return false; }
  // A player: every record given; the ticks due so far; the hash of the standard output
  // so far.
  virtual bool done() const { return false; }
  virtual uint64_t ticks_due() const { return 0; }
  virtual uint64_t stdout_state() const { return 0; }
};

// The pieces of a resumed run (resume.cpp). A player of rec that shows and writes nothing
// and says where it departs in *departure.
std::unique_ptr<Journaled> quiet_player(const Recording& rec, std::string* departure,
                                        std::vector<GameEnd>* games);
// A recorder that goes on from a run recorded so far: it writes written (the recording's
// lines up to where run begins) to out and then the rest of the run, which has run's safe
// points still to write, due ticks due and the standard output's hash at stdout_state.
std::unique_ptr<Journaled> continuing_recorder(pc::Host* inner, std::ostream& out,
                                               EntryKeeper keeper, const std::string& written,
                                               const SafePointRun& run, uint64_t due,
                                               uint64_t stdout_state);

// The records of a recording, kept compact: the fields of its kind as variable-length
// numbers or bytes (a few bytes for a safe point record, whose line in the recording takes
// about as many).
void encode_record(const Record& r, std::vector<uint8_t>* out);
// The record at *pos, which moves past it; false at the end.
bool decode_record(const std::vector<uint8_t>& in, size_t* pos, Record* r);

struct Recording {
  // The header
  pc::Config config;
  std::vector<std::string> args;
  uint32_t clock = 0;
  // The run
  std::vector<uint8_t> records;         // encoded, in order
  uint64_t safe_points = 0, ticks = 0;  // what the run goes through
  int end_line = 0;
  int status = 0;
  uint64_t screen = 0, stdout_hash = 0;
};

// The header's lines after the first, in order: each one's key, then its words.
struct HeaderLine {
  const char* key;
  const char* form;  // for a message: "dos M.mm"
  // The words after the key, "" for none.
  std::string (*write)(const Recording& rec);
  // The words into *rec; false when they are not of the form, or (with the reason in
  // *refusal) when they are but this program cannot replay what they say.
  bool (*read)(const std::vector<std::string>& words, Recording* rec, std::string* refusal);
};
extern const std::vector<HeaderLine> header_lines;

}  // namespace host
