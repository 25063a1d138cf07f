// The recording format: its words, checks and header, reading a recording, and the
// recorder.
#include "record/recording.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

#include "run/png.h"
#include "run/screen.h"

namespace host {

// Turns a program's run into lines of text and turns such text back into a Recording. Recorder
// stands between the program and its host: it passes calls on, writes a line for what came back,
// and feeds each line to a running checksum. Reader goes the other way: it checks the checksum
// first, then the header, then parses each line into a Record, counts it against the replay bounds
// and packs it with encode_record. Both sides share the word helpers, so a change to one form has
// to be made in both. The active pointer links the note functions at the end to the running
// Journaled; begin() sets it and end() clears it.
Journaled* Journaled::active = nullptr;

// One-shot form of Hash for a single block. The checksum of a recording and the hash of written
// file data both come from here, so a change to Hash makes existing recordings fail their check.
uint64_t hash_of(const void* data, size_t n) {
  Hash h;
  h.add(data, n);
  return h.value();
}

// The hash of the picture take_picture() gives (in a text mode, the text screen), taken
// from the screen's pixels and colours without building the picture.
uint64_t screen_hash() {
  ScreenCopy copy;
  copy.take(0);
  Hash h;
  int32_t size[2] = {copy.width(), copy.height()};
  // The size goes in before the pixels, so that two pictures with the same run of colours but a
  // different shape, such as 320 by 200 and 200 by 320, do not feed the hash the same bytes.
  h.add(size, sizeof size);
  const uint8_t* end = copy.pixels() + size_t(copy.width()) * copy.height();
  // Each pixel is an index into a table of three-byte colours, and the colour is hashed, not the
  // index. Two screens that look alike through different palettes therefore hash the same.
  for (const uint8_t* p = copy.pixels(); p < end; ++p) h.add(copy.rgb() + *p * 3, 3);
  return h.value();
}

// The fields are copied one by one into an array of 32-bit numbers, so that padding inside
// VesaMode cannot reach the hash. The order of the modes and of the fields counts. Adding a field
// changes the hash of any card that has modes, and Reader::header() then refuses recordings made
// before.
uint64_t card_hash(const pc::CardProfile& card) {
  Hash h;
  uint8_t flags[2] = {card.vga, card.vesa};
  h.add(flags, sizeof flags);
  for (const pc::VesaMode& m : card.modes) {
    const uint32_t fields[] = {
        m.number,    m.attributes, m.win_a_attr, m.win_b_attr,  m.granularity_kb,
        m.window_kb, m.win_a_seg,  m.win_b_seg,  m.pitch,       m.width,
        m.height,    m.planes,     m.bpp,        m.memory_model};
    h.add(fields, sizeof fields);
  }
  return h.value();
}

// Finds the name by trying the presets in turn and comparing hashes; the first one with an equal
// profile wins. A profile that matches none of them is written as "custom".
std::string card_name(const pc::CardProfile& card) {
  for (const char* name : {"svga", "novesa", "gran64k", "winaonly", "novga"}) {
    pc::Card c;
    if (pc::parse_card(name, &c) && card_hash(pc::card_profile(c)) == card_hash(card)) return name;
  }
  return "custom";
}

// Makes one word without spaces or line ends, since words_of() splits a line at spaces. "A B"
// becomes A\x20B. An empty text needs a word of its own, \-, and cannot be confused with a real
// backslash and dash, because a backslash in the text is itself written as \x5c.
std::string escape(const std::string& text) {
  if (text.empty()) return "\\-";
  std::string out;
  for (unsigned char c : text) {
    if (c > 0x20 && c < 0x7F && c != '\\') {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

namespace {
// Takes lower-case digits only, as the writers here print them; 'A' to 'F' give -1, so callers
// must test for a negative digit before they use the value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

// The inverse of escape(). Returns false on an empty word, an unfinished escape or a bad digit,
// and *text may then hold the part decoded so far.
bool unescape(const std::string& word, std::string* text) {
  text->clear();
  if (word == "\\-") return true;
  if (word.empty()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '\\') {
      text->push_back(word[i]);
      continue;
    }
    // An escape is four characters long, so the last one, at i + 3, must still lie inside the
    // word. With "\x41" and i at 0, index 3 is the last and passes; "\x4" is refused.
    if (i + 3 >= word.size() || word[i + 1] != 'x') return false;
    int hi = hex_digit(word[i + 2]), lo = hex_digit(word[i + 3]);
    if (hi < 0 || lo < 0) return false;
    text->push_back(char(hi * 16 + lo));
    i += 3;
  }
  return true;
}

// Padded with zeros to 16 digits, the exact length that hash_word() asks for.
std::string hex64(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

namespace {

// Indexed by the value of pc::FileOp, so the order must follow that enum. The words are also part
// of the format: file_event() searches this table and turns the index back into an op, so renaming
// or moving one breaks recordings already written.
constexpr const char* op_names[] = {"exists",    "access", "create-new", "open-excl",
                                    "open-read", "create", "read",       "write",
                                    "seek",      "close",  "delete"};

}  // namespace

const char* file_op_name(pc::FileOp op) {
  return op_names[size_t(op)];
}

// Decides for the recorder and the reader alike whether the third word of a file line is a name or
// a handle. It works by exclusion: an op added to the enum counts as one with a name until it is
// listed here.
bool takes_name(pc::FileOp op) {
  using pc::FileOp;
  return op != FileOp::read && op != FileOp::write && op != FileOp::seek_start &&
         op != FileOp::close;
}

// ---------------------------------------------------------------------------------------
// Records kept compact

namespace {

// Seven bits to a byte, lowest first, with the top bit set on all but the last byte. 300 becomes
// AC 02: the low seven bits are 2C, marked as continued, and 2 is left over. A 64-bit number takes
// at most ten bytes.
void put_number(uint64_t v, std::vector<uint8_t>* out) {
  for (; v >= 0x80; v >>= 7) out->push_back(uint8_t(v | 0x80));
  out->push_back(uint8_t(v));
}
// Maps 0, -1, 1, -2 to 0, 1, 2, 3, so that a small negative number stays short; written as a plain
// 64-bit number, -1 would take ten bytes.
void put_signed(int64_t v, std::vector<uint8_t>* out) {  // zigzag: small either side of 0
  put_number((uint64_t(v) << 1) ^ uint64_t(v >> 63), out);
}
void put_bytes(const void* data, size_t n, std::vector<uint8_t>* out) {
  put_number(n, out);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + n);
}

// Reads what the put_ functions wrote, moving pos along. It holds a reference to the bytes, not a
// copy. Reading past the end gives zeros or shortened data instead of an overrun, because each
// read checks pos against the size first.
struct Decoder {
  const std::vector<uint8_t>& in;
  size_t pos;
  uint64_t number() {
    uint64_t v = 0;
    // The shift stops below 64, so a number whose bytes all carry the continue bit ends after ten
    // of them.
    for (int shift = 0; pos < in.size() && shift < 64; shift += 7) {
      uint8_t b = in[pos++];
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    return v;
  }
  int64_t signed_number() {
    uint64_t v = number();
    // Undoes the zigzag: 3 gives 1 ^ -1, which is -2, and 2 gives 1 ^ 0, which is 1.
    return int64_t(v >> 1) ^ -int64_t(v & 1);
  }
  // The stored length is cut to what is left in the vector. The pointer leads into that vector, so
  // the caller must copy the bytes before the vector changes.
  const uint8_t* bytes(size_t* n) {
    *n = std::min<size_t>(number(), in.size() - pos);
    const uint8_t* p = in.data() + pos;
    pos += *n;
    return p;
  }
};

// The bits of the mask: the fields present.
constexpr uint32_t field_a = 1, field_b = 2, field_c = 4, field_value = 8, field_op = 16,
                   field_text = 32, field_handle = 64, field_size = 128, field_result = 256,
                   field_scan = 512, field_mouse = 1024, field_data = 2048, field_hash = 4096,
                   field_game = 8192;

}  // namespace

void encode_record(const Record& r, std::vector<uint8_t>* out) {
  const GameEnd& g = r.game_end;
  bool game = g.result || g.score || g.blocks || g.seconds || g.board || g.level || g.speed;
  uint32_t mask =
      (r.a ? field_a : 0u) | (r.b ? field_b : 0u) | (r.c ? field_c : 0) |
      (r.value ? field_value : 0) | (r.op != pc::FileOp::exists ? field_op : 0) |
      (r.text.empty() ? 0 : field_text) | (r.handle != -1 ? field_handle : 0) |
      (r.size ? field_size : 0) | (r.result.value || r.result.device_error ? field_result : 0) |
      (r.scan_codes.empty() ? 0 : field_scan) | (r.mouse_events.empty() ? 0 : field_mouse) |
      (r.data.empty() ? 0 : field_data) | (r.hash ? field_hash : 0) | (game ? field_game : 0);
  out->push_back(uint8_t(r.kind));
  put_number(uint64_t(r.line), out);
  put_number(mask, out);
  if (mask & field_a) put_number(r.a, out);
  if (mask & field_b) put_number(r.b, out);
  if (mask & field_c) put_number(r.c, out);
  if (mask & field_value) put_signed(r.value, out);
  if (mask & field_op) out->push_back(uint8_t(r.op));
  if (mask & field_text) put_bytes(r.text.data(), r.text.size(), out);
  if (mask & field_handle) put_signed(r.handle, out);
  if (mask & field_size) put_number(r.size, out);
  // Value and error flag share one number, the flag in the lowest bit: 3 with an error is 7, -1
  // without one is -2, and -1 with one is -1. Widening to 64 bits first keeps the doubling from
  // overflowing.
  if (mask & field_result) put_signed(int64_t(r.result.value) * 2 + r.result.device_error, out);
  if (mask & field_scan) put_bytes(r.scan_codes.data(), r.scan_codes.size(), out);
  if (mask & field_mouse) {
    put_number(r.mouse_events.size(), out);
    for (const pc::MouseEvent& e : r.mouse_events) {
      out->push_back(uint8_t(e.motion));
      put_signed(e.dx, out);
      put_signed(e.dy, out);
      put_number(e.mask, out);
      // The mask is written before the place, since the decoder needs it to know whether x and y
      // follow.
      if (e.mask & pc::mouse_placed) {  // the place of direct pointing
        put_signed(e.x, out);
        put_signed(e.y, out);
      }
    }
  }
  if (mask & field_data) put_bytes(r.data.data(), r.data.size(), out);
  if (mask & field_hash) put_number(r.hash, out);
  if (mask & field_game)
    for (int64_t v : {int64_t(g.result), int64_t(g.score), int64_t(g.blocks), int64_t(g.seconds),
                      int64_t(g.board), int64_t(g.level), int64_t(g.speed)})
      put_signed(v, out);
}

// Returns false at the end of the records, which is how a caller walking through them knows to
// stop; *pos moves on only when a record was read. The fields must be read in the order
// encode_record() wrote them, as nothing but the mask tells them apart.
bool decode_record(const std::vector<uint8_t>& in, size_t* pos, Record* r) {
  if (*pos >= in.size()) return false;
  Decoder d{in, *pos};
  *r = Record{};
  r->kind = Record::Kind(in[d.pos++]);
  r->line = int(d.number());
  uint64_t mask = d.number();
  size_t n;
  if (mask & field_a) r->a = d.number();
  if (mask & field_b) r->b = d.number();
  if (mask & field_c) r->c = d.number();
  if (mask & field_value) r->value = d.signed_number();
  if (mask & field_op) r->op = pc::FileOp(d.pos < in.size() ? in[d.pos++] : 0);
  if (mask & field_text) {
    const uint8_t* p = d.bytes(&n);
    r->text.assign(reinterpret_cast<const char*>(p), n);
  }
  if (mask & field_handle) r->handle = int(d.signed_number());
  if (mask & field_size) r->size = unsigned(d.number());
  if (mask & field_result) {
    int64_t v = d.signed_number();
    r->result = {int(v >> 1), bool(v & 1)};  // arithmetic shift: -1 stays -1
  }
  if (mask & field_scan) {
    const uint8_t* p = d.bytes(&n);
    r->scan_codes.assign(p, p + n);
  }
  if (mask & field_mouse) {
    // The loop also ends when the bytes run out, so a count larger than the data behind it cannot
    // keep it going.
    for (uint64_t i = 0, count = d.number(); i < count && d.pos < in.size(); ++i) {
      pc::MouseEvent e{};
      e.motion = in[d.pos++];
      e.dx = int16_t(d.signed_number());
      e.dy = int16_t(d.signed_number());
      e.mask = uint16_t(d.number());
      if (e.mask & pc::mouse_placed) {
        e.x = int16_t(d.signed_number());
        e.y = int16_t(d.signed_number());
      }
      r->mouse_events.push_back(e);
    }
  }
  if (mask & field_data) {
    const uint8_t* p = d.bytes(&n);
    r->data.assign(p, p + n);
  }
  if (mask & field_hash) r->hash = d.number();
  if (mask & field_game) {
    GameEnd& g = r->game_end;
    g.result = int32_t(d.signed_number());
    g.score = int32_t(d.signed_number());
    g.blocks = int16_t(d.signed_number());
    g.seconds = int16_t(d.signed_number());
    g.board = int16_t(d.signed_number());
    g.level = int16_t(d.signed_number());
    g.speed = int16_t(d.signed_number());
  }
  *pos = d.pos;
  return true;
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

// Splits at each single space, so two spaces in a row give an empty word, which the number, hash
// and escape parsers refuse. An empty line gives no words at all; callers check for that before
// they look at w[0].
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size()) {
    size_t j = line.find(' ', i);
    if (j == std::string::npos) j = line.size();
    w.push_back(line.substr(i, j - i));
    i = j + 1;
  }
  return w;
}

// Checking the digits first shuts out the leading blanks and signs that strtoull would accept.
// Twenty characters are enough for the largest 64-bit number; a larger one of the same length is
// caught through errno, which must be cleared beforehand because strtoull does not reset it. *out
// is left alone on failure.
bool unsigned_of(const std::string& s, uint64_t max, uint64_t* out) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (errno || v > max) return false;
  *out = v;
  return true;
}

// The digits are held to INT64_MAX before the sign is applied, so the negation cannot overflow.
// The limits lo and hi are inclusive and let callers narrow the result to a smaller type without
// loss.
bool signed_of(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
  bool neg = !s.empty() && s[0] == '-';
  uint64_t v;
  if (!unsigned_of(neg ? s.substr(1) : s, uint64_t(INT64_MAX), &v)) return false;
  int64_t r = neg ? -int64_t(v) : int64_t(v);
  if (r < lo || r > hi) return false;
  *out = r;
  return true;
}

bool hash_word(const std::string& s, uint64_t* out) {
  if (s.size() != 16) return false;
  uint64_t v = 0;
  for (char c : s) {
    int d = hex_digit(c);
    if (d < 0) return false;
    v = v * 16 + uint64_t(d);
  }
  *out = v;
  return true;
}

// A file service's result: a number, with '!' after it when a device error was met.
bool result_word(std::string s, pc::FileResult* r) {
  // The mark is taken off before the number is parsed: "-1!" sets device_error and leaves -1. The
  // string is a copy, so the caller's word keeps its mark.
  r->device_error = !s.empty() && s.back() == '!';
  if (r->device_error) s.pop_back();
  int64_t v;
  if (!signed_of(s, -1, INT32_MAX, &v)) return false;
  r->value = int(v);
  return true;
}

// Reads one recording, once. It keeps references to the text, the bounds, the Recording and the
// error string, so these must outlive it. A failing step sets the error through fail() or
// damaged() and returns false, and the callers pass that straight up, leaving the Recording half
// filled.
class Reader {
 public:
  Reader(const std::string& text, const ReplayBounds& bounds, Recording* rec, std::string* error)
      : text_(text), bounds_(bounds), rec_(*rec), error_(*error) {}
  bool read();

 private:
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }
  bool damaged(const std::string& why) {
    return fail("the recording is damaged: line " + std::to_string(line_) + ": " + why);
  }
  // The next line, from the text in place; false past the end of the records.
  bool next_line(std::string* line) {
    if (next_ >= records_end_) return false;
    // A line break is sure to be found: records_end_ is the start of the end line, so the byte
    // before it is one.
    size_t j = text_.find('\n', next_);
    *line = text_.substr(next_, j - next_);
    next_ = j + 1;
    ++line_;
    return true;
  }
  bool header();
  bool count(const Record& r);
  bool event(const std::vector<std::string>& w, Record* r);
  bool file_event(const std::vector<std::string>& w, Record* r);
  bool input_word(const std::string& w, Record* r);
  bool point_word(const std::string& rest, Record* r);

  const std::string& text_;
  const ReplayBounds& bounds_;
  Recording& rec_;
  std::string& error_;
  size_t next_ = 0;         // the next line's first byte
  size_t records_end_ = 0;  // the end line's first byte
  int line_ = 0;
  size_t snapshots_ = 0;
  bool first_format_ = false;  // tavo-recording 1: "program 3.0" where "rules" is now
};

// The header's lines after the program's, in order: the key and what follows it.
struct HeaderLine {
  const char* key;
  const char* expected;  // the line's form, for the message
  // Gets the words after the key. Being a plain function pointer, it takes lambdas that capture
  // nothing, which is why the Recording is passed in.
  bool (*take)(const std::vector<std::string>& w, Recording* rec);
};

bool flag_into(const std::vector<std::string>& w, bool* out) {
  uint64_t n;
  if (w.size() != 1 || !unsigned_of(w[0], 1, &n)) return false;
  *out = n;
  return true;
}

// header() goes through this table from top to bottom and accepts no other order, so it must match
// the order in which Recorder::begin() writes the lines.
const HeaderLine header_lines[] = {
    {"dos", "dos M.mm",
     [](const std::vector<std::string>& w, Recording* rec) {
       // The length test asks for exactly two digits after the dot: in "5.00" the dot is at 1 and
       // the size is 4. "3.3" is refused, since it could mean 3.03 or 3.30; begin() pads the minor
       // number for the same reason.
       size_t dot = w.size() == 1 ? w[0].find('.') : std::string::npos;
       uint64_t major, minor;
       if (dot == std::string::npos || w[0].size() != dot + 3 ||
           !unsigned_of(w[0].substr(0, dot), 255, &major) ||
           !unsigned_of(w[0].substr(dot + 1), 99, &minor))
         return false;
       rec->config.dos_major = uint8_t(major);
       rec->config.dos_minor = uint8_t(minor);
       return true;
     }},
    {"mouse", "mouse 0|1",
     [](const std::vector<std::string>& w, Recording* rec) {
       return flag_into(w, &rec->config.mouse);
     }},
    {"kbd-intercept", "kbd-intercept 0|1",
     [](const std::vector<std::string>& w, Recording* rec) {
       return flag_into(w, &rec->config.kbd_intercept);
     }},
    {"keyboard-console", "keyboard-console 0|1",
     [](const std::vector<std::string>& w, Recording* rec) {
       return flag_into(w, &rec->config.keyboard_console);
     }},
    {"fail-alloc", "fail-alloc N",
     [](const std::vector<std::string>& w, Recording* rec) {
       uint64_t n;
       // The upper limit of 2 to the 30th keeps the number within an int.
       if (w.size() != 1 || !unsigned_of(w[0], 1u << 30, &n)) return false;
       rec->config.fail_alloc = int(n);
       return true;
     }},
    {"clock", "clock TICKS",
     [](const std::vector<std::string>& w, Recording* rec) {
       uint64_t n;
       if (w.size() != 1 || !unsigned_of(w[0], UINT32_MAX, &n)) return false;
       rec->clock = uint32_t(n);
       return true;
     }},
    {"args", "args ARG...",
     [](const std::vector<std::string>& w, Recording* rec) {
       // No words at all is valid and means a run without arguments. An empty argument arrives as
       // \- and is kept as one.
       for (const std::string& a : w) {
         std::string arg;
         if (!unescape(a, &arg)) return false;
         rec->args.push_back(arg);
       }
       return true;
     }},
};

bool Reader::header() {
  std::string line;
  std::vector<std::string> w;
  // Reads the next line into w, checks its key and removes it, so the code after a take() sees the
  // values alone, from w[0] on.
  auto take = [&](const char* key) {
    if (!next_line(&line)) return damaged("the header ends early");
    w = words_of(line);
    if (w.empty() || w[0] != key) return damaged(std::string("expected '") + key + "'");
    w.erase(w.begin());
    return true;
  };
  // The first format named the program instead: 3.0, which plays by rules version 1.
  uint64_t rules = 1;
  if (first_format_) {
    if (!take("program")) return false;
    if (w.size() != 1) return damaged("expected 'program VERSION'");
    if (w[0] != "3.0")
      return fail("the recording was made by tavo " + w[0] + "; this program replays tavo 3.0's");
  } else {
    if (!take("rules")) return false;
    if (w.size() != 1 || !unsigned_of(w[0], UINT32_MAX, &rules))
      return damaged("expected 'rules VERSION'");
  }
  // Uses fail() and not damaged(): the file is intact, but a game played by other rules would take
  // a different course from the one recorded.
  if (rules != uint64_t(rules_version))
    return fail("the recording needs the game's rules version " + std::to_string(rules) +
                "; this program plays by version " + std::to_string(rules_version));
  uint64_t hash;
  pc::Card card;
  if (!take("card")) return false;
  if (w.size() != 2 || !hash_word(w[1], &hash)) return damaged("expected 'card NAME HASH'");
  if (!pc::parse_card(w[0].c_str(), &card))
    return fail("the recording was made with a card this program does not have: " + w[0]);
  rec_.config.card = pc::card_profile(card);
  // The name alone is not enough, since a card of the same name may have another set of modes. The
  // profile used is the one this program has; the hash in the file proves that the recording was
  // made with an equal one.
  if (card_hash(rec_.config.card) != hash)
    return fail("the recording's card " + w[0] + " is not this program's " + w[0]);
  for (const HeaderLine& h : header_lines) {
    if (!take(h.key)) return false;
    if (!h.take(w, &rec_)) return damaged(std::string("expected '") + h.expected + "'");
  }
  return true;
}

// Adds what the record asks the replay to go through; false past the bounds.
bool Reader::count(const Record& r) {
  // The safe points' bound saturates: --replay-max-ticks may take any 64-bit count.
  const uint64_t max_ticks = bounds_.ticks, per_tick = bounds_.safe_points_per_tick,
                 max_points = max_ticks > UINT64_MAX / per_tick ? UINT64_MAX : max_ticks * per_tick;
  uint64_t points = 0, ticks = 0;
  switch (r.kind) {
    case Record::idle:
      points = r.a;
      break;
    // Stands for r.a cells, each of r.b safe points that deliver nothing and one that delivers r.c
    // ticks. "r 10 3 1" is 10 * (3 + 1) = 40 safe points and 10 * 1 = 10 ticks. event() has
    // already refused a zero r.c, by which the next steps divide.
    case Record::ticks:
      // Compared before they are multiplied, so that the products cannot wrap (c > 0).
      points = r.b >= max_points || r.a > max_points / (r.b + 1) ? UINT64_MAX : r.a * (r.b + 1);
      ticks = r.a > max_ticks / r.c ? UINT64_MAX : r.a * r.c;
      break;
    case Record::input:
      points = 1;
      ticks = r.a;
      break;
    case Record::snap:
      if (++snapshots_ > bounds_.snapshots)
        return fail("the recording is refused: line " + std::to_string(line_) + ": more than " +
                    std::to_string(bounds_.snapshots) + " snapshots");
      return true;
    default:
      return true;
  }
  // Compared by subtraction, because adding first could wrap. The totals stay at or below their
  // bounds, as they grow only after this test, so the differences cannot go below zero. With a
  // bound of 100 ticks and 90 counted, 10 more pass and 11 are refused.
  if (points > max_points - rec_.safe_points || ticks > max_ticks - rec_.ticks)
    return fail("the recording is refused: line " + std::to_string(line_) + ": the run passes " +
                (ticks > max_ticks - rec_.ticks ? std::to_string(max_ticks) + " ticks"
                                                : std::to_string(max_points) + " safe points") +
                ", more than a real run holds (--replay-max-ticks=N raises the bound)");
  rec_.safe_points += points;
  rec_.ticks += ticks;
  return true;
}

// The checks go from the outside in, so that the message names the real trouble: a cut last line,
// a foreign file or another format version is reported as such before the checksum could call it
// damage. An empty text passes the first test and is refused as not a recording.
bool Reader::read() {
  if (!text_.empty() && text_.back() != '\n')
    return fail("the recording is truncated: its last line is cut");
  std::string magic = std::string(recording_magic) + " ";
  size_t first_end = text_.find('\n');
  std::string first = first_end == std::string::npos ? "" : text_.substr(0, first_end);
  if (first.compare(0, magic.size(), magic) != 0)
    return fail("not a recording: it does not begin with '" + magic + "1'");
  first_format_ = first == magic + "1";
  if (!first_format_ && first != magic + std::to_string(recording_version))
    return fail("the recording is of format version " + first.substr(magic.size()) +
                "; this program replays version " + std::to_string(recording_version));
  // The last two lines: end and sum.
  size_t sum_start = text_.rfind('\n', text_.size() - 2) + 1;
  // The search starts two bytes before the sum line to step over the line break that ends the end
  // line. If there is no line between the first and the sum, this becomes 0 and the test below
  // reports a missing end. The same happens when the first line is the only one: sum_start is then
  // 0.
  size_t end_start = sum_start > first_end + 1 ? text_.rfind('\n', sum_start - 2) + 1 : 0;
  if (sum_start <= first_end || end_start <= first_end ||
      text_.compare(sum_start, 4, "sum ") != 0 || text_.compare(end_start, 4, "end ") != 0)
    return fail("the recording is truncated: it has no end");
  // The sum covers each byte before its own line, the end line included. The 5 taken off the
  // length is "sum " and the closing line break.
  uint64_t sum;
  if (!hash_word(text_.substr(sum_start + 4, text_.size() - sum_start - 5), &sum) ||
      sum != hash_of(text_.data(), sum_start))
    return fail("the recording is damaged: its checksum does not match");

  next_ = first_end + 1;
  records_end_ = end_start;
  line_ = 1;
  if (!header()) return false;
  std::string line;
  // A record is counted before it is stored, so a run past the bounds stops the reading there and
  // does not fill memory with records first.
  while (next_line(&line)) {
    Record r;
    r.line = line_;
    if (!event(words_of(line), &r) || !count(r)) return false;
    encode_record(r, &rec_.records);
  }
  // The loop stopped just short of the end line; this step gives that line its number, for the
  // message below and for end_line.
  line_ += 1;
  rec_.end_line = line_;
  std::vector<std::string> w = words_of(text_.substr(end_start, sum_start - 1 - end_start));
  int64_t status;
  if (w.size() != 4 || !signed_of(w[1], INT32_MIN, INT32_MAX, &status) ||
      !hash_word(w[2], &rec_.screen) || !hash_word(w[3], &rec_.stdout_hash))
    return damaged("expected 'end STATUS SCREEN STDOUT'");
  rec_.status = int(status);
  return true;
}

// aX,Y,MM: the cursor placed at X,Y with the button events MM (hex; 00 a move).
bool Reader::point_word(const std::string& rest, Record* r) {
  // Two commas and exactly two characters after the second one are needed. In "10,20,02" the
  // commas are at 2 and 5, and the size 8 is 5 + 3.
  size_t c1 = rest.find(','), c2 = c1 == std::string::npos ? c1 : rest.find(',', c1 + 1);
  if (c2 == std::string::npos || rest.size() != c2 + 3) return false;
  int64_t x, y;
  int hi = hex_digit(rest[c2 + 1]), lo = hex_digit(rest[c2 + 2]);
  // May be computed from digits of -1; the test below refuses these before the value is used.
  const uint16_t buttons = uint16_t(hi * 16 + lo);
  if (!signed_of(rest.substr(0, c1), INT16_MIN, INT16_MAX, &x) ||
      !signed_of(rest.substr(c1 + 1, c2 - c1 - 1), INT16_MIN, INT16_MAX, &y) || hi < 0 || lo < 0 ||
      (buttons & ~0x1E))
    return false;
  pc::MouseEvent e{false, 0, 0, uint16_t(pc::mouse_placed | buttons)};
  e.x = int16_t(x);
  e.y = int16_t(y);
  r->mouse_events.push_back(e);
  return true;
}

// The first letter chooses the form: k1c is scan code 0x1C, m-3,5 a movement by -3 and 5, b a set
// of button events, a a placed cursor. The word must not be empty, which event() checks. Keys and
// mouse events go to separate lists, so the order between a key and a mouse event is not kept.
bool Reader::input_word(const std::string& w, Record* r) {
  const std::string rest(w.c_str() + 1);
  int hi = rest.size() == 2 ? hex_digit(rest[0]) : -1,
      lo = rest.size() == 2 ? hex_digit(rest[1]) : -1;
  uint16_t v = uint16_t(hi * 16 + lo);
  if (w[0] == 'k' && hi >= 0 && lo >= 0) {
    r->scan_codes.push_back(uint8_t(v));
    return true;
  }
  // A zero mask is refused here, as it would be an event without content; for a placed cursor, 00
  // is valid.
  if (w[0] == 'b' && hi >= 0 && lo >= 0 && v && (v & ~0x1E) == 0) {
    r->mouse_events.push_back({false, 0, 0, uint16_t(v)});
    return true;
  }
  size_t comma = rest.find(',');
  int64_t dx, dy;
  if (w[0] == 'a') return point_word(rest, r);
  if (w[0] == 'm' && comma != std::string::npos &&
      signed_of(rest.substr(0, comma), INT16_MIN, INT16_MAX, &dx) &&
      signed_of(rest.substr(comma + 1), INT16_MIN, INT16_MAX, &dy)) {
    r->mouse_events.push_back({true, int16_t(dx), int16_t(dy), 0x01});
    return true;
  }
  return false;
}

bool Reader::event(const std::vector<std::string>& w, Record* r) {
  if (w.empty() || w[0].size() != 1) return damaged("unknown record");
  // The letter is cast without a check; one that is no kind falls to the default of the switch and
  // is refused there.
  r->kind = Record::Kind(w[0][0]);
  size_t n = w.size();
  switch (r->kind) {
    case Record::idle:
      if (n == 2 && unsigned_of(w[1], UINT64_MAX, &r->a) && r->a > 0) return true;
      break;
    case Record::ticks:
      if (n == 4 && unsigned_of(w[1], UINT64_MAX, &r->a) && r->a > 0 &&
          unsigned_of(w[2], UINT64_MAX, &r->b) && unsigned_of(w[3], UINT32_MAX, &r->c) && r->c > 0)
        return true;
      break;
    case Record::input:
      // At least one event must follow the tick count, since the recorder writes a safe point with
      // empty queues as part of a run instead.
      if (n < 3 || !unsigned_of(w[1], UINT32_MAX, &r->a)) break;
      for (size_t i = 2; i < n; ++i) {
        if (w[i].empty() || !input_word(w[i], r)) return damaged("bad input '" + w[i] + "'");
      }
      return true;
    case Record::console:
      if (n == 2 && signed_of(w[1], -1, 255, &r->value)) return true;
      break;
    case Record::clock:
    case Record::host_exit:
      if (n == 2 && signed_of(w[1], r->kind == Record::clock ? 0 : INT32_MIN, INT32_MAX, &r->value))
        return true;
      break;
    case Record::snap:
    case Record::output:
      if (n == 2 && unescape(w[1], &r->text)) return true;
      break;
    case Record::file:
      return file_event(w, r);
    case Record::game: {
      int64_t v[7];
      // The limits are those of the fields in GameEnd, two of 32 bits and five of 16, so the casts
      // below lose nothing. With the letter and the hash of the screen this makes nine words.
      const int64_t lo[7] = {INT32_MIN, INT32_MIN, INT16_MIN, INT16_MIN,
                             INT16_MIN, INT16_MIN, INT16_MIN};
      const int64_t hi[7] = {INT32_MAX, INT32_MAX, INT16_MAX, INT16_MAX,
                             INT16_MAX, INT16_MAX, INT16_MAX};
      if (n != 9 || !hash_word(w[8], &r->hash)) break;
      bool ok = true;
      for (int i = 0; i < 7; ++i) ok = ok && signed_of(w[size_t(i) + 1], lo[i], hi[i], &v[i]);
      if (!ok) break;
      r->game_end = {int32_t(v[0]), int32_t(v[1]), int16_t(v[2]), int16_t(v[3]),
                     int16_t(v[4]), int16_t(v[5]), int16_t(v[6])};
      return true;
    }
    default:
      return damaged("unknown record '" + w[0] + "'");
  }
  return damaged("bad '" + w[0] + "' record");
}

// Three forms: a name and a result; a handle and a result; or, for read and write, handle, size,
// result and data. "f read 5 4 2 4142" asks handle 5 for 4 bytes and gets 2, 0x41 and 0x42. A read
// carries its bytes, a write just the hash of them.
bool Reader::file_event(const std::vector<std::string>& w, Record* r) {
  size_t n = w.size();
  int op = -1;
  for (size_t i = 0; n > 1 && i < std::size(op_names); ++i)
    if (w[1] == op_names[i]) op = int(i);
  if (op < 0) return damaged("unknown file service");
  r->op = pc::FileOp(op);
  int64_t handle = -1;
  uint64_t size = 0;
  bool ok;
  if (takes_name(r->op)) {
    ok = n == 4 && unescape(w[2], &r->text) && result_word(w[3], &r->result);
  } else if (r->op == pc::FileOp::read || r->op == pc::FileOp::write) {
    ok = n == 6 && signed_of(w[2], -1, INT32_MAX, &handle) &&
         unsigned_of(w[3], UINT32_MAX, &size) && result_word(w[4], &r->result) &&
         r->result.value <= int64_t(size);
    r->size = unsigned(size);
    if (ok && r->op == pc::FileOp::write) ok = hash_word(w[5], &r->hash);
    if (ok && r->op == pc::FileOp::read) {
      int bytes = std::max(r->result.value, 0);
      // A read that brought nothing, or failed, has "-" in place of the bytes, so the line still
      // has six words. Otherwise the digits must be exactly two for each byte of the result, which
      // keeps the indexing below inside the word.
      ok = (bytes == 0 && w[5] == "-") || (bytes > 0 && w[5].size() == size_t(bytes) * 2);
      for (int i = 0; ok && bytes > 0 && i < bytes; ++i) {
        int hi = hex_digit(w[5][size_t(i) * 2]), lo = hex_digit(w[5][size_t(i) * 2 + 1]);
        ok = hi >= 0 && lo >= 0;
        r->data.push_back(uint8_t(hi * 16 + lo));
      }
    }
  } else {
    ok = n == 4 && signed_of(w[2], -1, INT32_MAX, &handle) && result_word(w[3], &r->result);
  }
  r->handle = ok && !takes_name(r->op) ? int(handle) : -1;
  if (!ok) return damaged("bad 'f " + w[1] + "' record");
  return true;
}

}  // namespace

void RecordingDeleter::operator()(Recording* r) const {
  delete r;
}

// The Recording belongs to rec from the start, so when the reader fails halfway, the part already
// filled is freed on return and the caller gets null with *error set. On success *error is not
// touched.
RecordingPtr read_recording(const std::string& text, std::string* error,
                            const ReplayBounds& bounds) {
  RecordingPtr rec(new Recording);
  if (!Reader(text, bounds, rec.get(), error).read()) return nullptr;
  return rec;
}

// ---------------------------------------------------------------------------------------
// The recorder

namespace {

// Wraps the real host, which it does not own, and acts as the journal of the same run. Calls that
// bring in something from outside, such as the clock, a console key or a file result, leave a line
// after the inner call returns. ticks() leaves none, because ticks enter the recording at the safe
// points.
class Recorder final : public Journaled {
 public:
  Recorder(pc::Host* inner, std::ostream& out, const pc::Config& config, int argc, char** argv,
           EntryKeeper keeper)
      : inner_(inner), out_(out), config_(config), args_(argv + 1, argv + argc), keeper_(keeper) {}

  uint64_t ticks() override { return inner_->ticks(); }
  uint32_t time_of_day() override {
    uint32_t t = inner_->time_of_day();
    line("t " + std::to_string(t));
    return t;
  }
  void pump() override {
    host_call([&] { inner_->pump(); });
  }
  void halt(bool for_key) override {
    host_call([&] { inner_->halt(for_key); });
  }
  void delay(unsigned ms) override {
    host_call([&] { inner_->delay(ms); });
  }
  void present() override { inner_->present(); }
  void write_stdout(const char* s, size_t n) override {
    stdout_.add(s, n);
    // Output made while a host call is under way comes from the host's side of the run, so it gets
    // a line of its own. Other output goes into the hash alone, which the end line carries.
    if (in_host_) line("o " + escape(std::string(s, n)));
    inner_->write_stdout(s, n);
  }
  void write_console(const char* s, size_t n) override { inner_->write_console(s, n); }
  void ended() override { inner_->ended(); }
  int console_getch() override {
    int c = inner_->console_getch();
    line("c " + std::to_string(c));
    return c;
  }

  void safe_point(uint64_t* ticks_due, std::deque<uint8_t>* scan_codes,
                  std::deque<pc::MouseEvent>* mouse_events) override;
  pc::FileResult file(const pc::FileCall& call,
                      const std::function<pc::FileResult()>& run) override;

  void begin() override;
  int end(int status) override;
  void game_end(const GameEnd& g) override;
  void snapshot(const std::string& file) override { line("s " + escape(file)); }
  void entry(const EntryNote& note) override;

 private:
  template <typename Call>
  void host_call(Call call) {
    // Marks the time spent in the host. When the host ends the program by throwing pc::Exit, the
    // exit code is recorded and the exception passed on, so the program still unwinds as it would
    // without a recorder. The mark is taken off on both ways out.
    in_host_ = true;
    try {
      call();
    } catch (const pc::Exit& e) {
      in_host_ = false;
      line("x " + std::to_string(e.code));
      throw;
    }
    in_host_ = false;
  }
  // Hashes, writes and, for the keeper, copies the same bytes, so that text_ and sum_ stay in step
  // as long as kept_whole_ holds; entry() relies on this. Once the copy would pass
  // recording_max_bytes it is dropped for the rest of the run, while out_ goes on. The swap gives
  // the memory back, which clear() need not do.
  void emit(const std::string& s) {
    std::string l = s + "\n";
    sum_.add(l.data(), l.size());
    out_ << l;
    if (!keeper_ || !kept_whole_) return;
    kept_whole_ = text_.size() + l.size() <= recording_max_bytes;
    if (kept_whole_) {
      text_ += l;
    } else {
      std::string().swap(text_);  // too long to replay: no entry's recording is kept
    }
  }
  // A record other than a plain safe point: the runs of those before it go first.
  void line(const std::string& s) {
    flush_runs();
    emit(s);
  }
  std::string cells_line() const {
    return "r " + std::to_string(cells_) + " " + std::to_string(cell_idle_) + " " +
           std::to_string(cell_ticks_);
  }
  // Resets just the count: with cells_ at 0 the other two numbers have no meaning and are set anew
  // with the next cell.
  void flush_cells() {
    if (cells_) emit(cells_line());
    cells_ = 0;
  }
  // The cells go first because they are older than the points in idle_. The other order would move
  // ticks to a later safe point.
  void flush_runs() {
    flush_cells();
    if (idle_) emit("p " + std::to_string(idle_));
    idle_ = 0;
  }

  pc::Host* inner_;
  std::ostream& out_;
  pc::Config config_;
  std::vector<std::string> args_;
  EntryKeeper keeper_;
  std::string text_;  // what was written, for the keeper
  bool kept_whole_ = true;
  bool in_host_ = false;
  uint64_t due_ = 0;  // ticks due at the last safe point
  // Safe points not yet written: cells_ times cell_idle_ that deliver nothing and one with
  // cell_ticks_ ticks, then idle_ that deliver nothing.
  uint64_t cells_ = 0, cell_idle_ = 0, cell_ticks_ = 0, idle_ = 0;
  Hash sum_, stdout_;
};

void Recorder::safe_point(uint64_t* ticks_due, std::deque<uint8_t>* scan_codes,
                          std::deque<pc::MouseEvent>* mouse_events) {
  // ticks_due is a running total, so the news is its growth since the last safe point. due_ does
  // not go down, and a total that stands still or falls counts as no new ticks.
  uint64_t d = *ticks_due > due_ ? *ticks_due - due_ : 0;
  due_ += d;
  if (scan_codes->empty() && mouse_events->empty()) {
    if (d == 0) {
      ++idle_;
    } else if (cells_ && cell_idle_ == idle_ && cell_ticks_ == d) {
      ++cells_;
      idle_ = 0;
    } else {
      // Not flush_runs(): the points in idle_ came just before this tick and belong to the new
      // cell, so they must not be written as a "p" line.
      flush_cells();
      cells_ = 1;
      cell_idle_ = idle_;
      cell_ticks_ = d;
      idle_ = 0;
    }
    return;
  }
  std::string s = "i " + std::to_string(d);
  char buf[24];
  for (uint8_t c : *scan_codes) {
    std::snprintf(buf, sizeof buf, " k%02x", c);
    s += buf;
  }
  for (const pc::MouseEvent& e : *mouse_events) {
    // Tested before motion, as a placed cursor has its own form. The placed bit is left out of the
    // hex digits, and point_word() puts it back. The longest form the reader takes, "
    // a-32768,-32768,1e", is 18 characters and fits buf.
    if (e.mask & pc::mouse_placed) {
      std::snprintf(buf, sizeof buf, " a%d,%d,%02x", e.x, e.y, e.mask & ~pc::mouse_placed);
    } else if (e.motion) {
      std::snprintf(buf, sizeof buf, " m%d,%d", e.dx, e.dy);
    } else {
      std::snprintf(buf, sizeof buf, " b%02x", e.mask);
    }
    s += buf;
  }
  line(s);
}

pc::FileResult Recorder::file(const pc::FileCall& call,
                              const std::function<pc::FileResult()>& run) {
  // The service runs first: its result belongs in the line, and for a read the bytes are in
  // call.data only afterwards.
  pc::FileResult r = run();
  std::string s = std::string("f ") + file_op_name(call.op) + " ";
  s += takes_name(call.op) ? escape(call.name) : std::to_string(call.handle);
  if (call.op == pc::FileOp::read || call.op == pc::FileOp::write)
    s += " " + std::to_string(call.size);
  s += " " + std::to_string(r.value) + (r.device_error ? "!" : "");
  if (call.op == pc::FileOp::write) s += " " + hex64(hash_of(call.data, call.size));
  if (call.op == pc::FileOp::read) {
    // With nothing read the line gets " -" and the loop below does not run; otherwise the space
    // opens the word that the loop fills.
    s += r.value > 0 ? " " : " -";
    const auto* p = static_cast<const uint8_t*>(call.data);
    for (int i = 0; i < r.value; ++i) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02x", p[i]);
      s += buf;
    }
  }
  line(s);
  return r;
}

void Recorder::begin() {
  pc::set_journal(this);
  active = this;
  // The header is built whole and sent through emit(), as no run can be waiting yet. The clock is
  // asked of inner_ directly, since time_of_day() of this class would write a "t" line ahead of
  // the header.
  std::ostringstream h;
  h << recording_magic << ' ' << recording_version << "\nrules " << rules_version << "\ncard "
    << card_name(config_.card) << ' ' << hex64(card_hash(config_.card)) << "\ndos "
    << unsigned(config_.dos_major) << '.' << (config_.dos_minor < 10 ? "0" : "")
    << unsigned(config_.dos_minor) << "\nmouse " << config_.mouse << "\nkbd-intercept "
    << config_.kbd_intercept << "\nkeyboard-console " << config_.keyboard_console << "\nfail-alloc "
    << config_.fail_alloc << "\nclock " << inner_->time_of_day() << "\nargs";
  for (const std::string& a : args_) h << ' ' << escape(a);
  emit(h.str());
}

void Recorder::game_end(const GameEnd& g) {
  line("g " + std::to_string(g.result) + " " + std::to_string(g.score) + " " +
       std::to_string(g.blocks) + " " + std::to_string(g.seconds) + " " + std::to_string(g.board) +
       " " + std::to_string(g.level) + " " + std::to_string(g.speed) + " " + hex64(screen_hash()));
}

// The recording so far, ended here: a replay of it stops at this entry, with status 0.
void Recorder::entry(const EntryNote& note) {
  if (!keeper_ || !kept_whole_) return;
  std::string tail;
  // The waiting runs are written into the tail without being reset, so the main recording goes on
  // joining safe points as if no entry had been noted.
  if (cells_) tail += cells_line() + "\n";
  if (idle_) tail += "p " + std::to_string(idle_) + "\n";
  tail += "end 0 " + hex64(screen_hash()) + " " + hex64(stdout_.value()) + "\n";
  // A copy of the running checksum is carried over the tail, which saves hashing the whole text
  // again and leaves sum_ ready for the next line of the main recording.
  Hash sum = sum_;
  sum.add(tail.data(), tail.size());
  keeper_(note, text_ + tail + "sum " + hex64(sum.value()) + "\n");
}

// The end line passes through line(), so waiting runs come before it and the sum includes it; the
// sum line goes straight to out_, as it cannot cover itself. Flushing brings write errors to light
// before out_ is tested. After a failure record_unwritten replaces the program's status, and
// run_program() takes it as a sign that the message is already printed.
int Recorder::end(int status) {
  line("end " + std::to_string(status) + " " + hex64(screen_hash()) + " " + hex64(stdout_.value()));
  out_ << "sum " << hex64(sum_.value()) << "\n";
  out_.flush();
  // The pointers are cleared because the recorder is a local of record_run() and is gone soon
  // after.
  pc::set_journal(nullptr);
  active = nullptr;
  if (!out_) {
    std::fputs("tavo: the recording could not be written\n", stderr);
    return record_unwritten;
  }
  return status;
}

}  // namespace

int record_run(const pc::Config& config, pc::Host* host, std::ostream& out, Entry entry, int argc,
               char** argv, EntryKeeper keeper) {
  Recorder recorder(host, out, config, argc, argv, keeper);
  // The recorder is passed twice, as the host the program sees and as the journal of the run, so
  // both streams of events end up in one text in the order they happened.
  return run_machine(config, &recorder, entry, argc, argv, &recorder);
}

// This and the two functions below let the game report events without knowing whether a journal is
// there; with active null they do nothing.
void note_game_end(const GameEnd& game) {
  if (Journaled::active) Journaled::active->game_end(game);
}

void note_snapshot(const std::string& file) {
  if (Journaled::active) Journaled::active->snapshot(file);
}

void note_entry(const EntryNote& note) {
  if (Journaled::active) Journaled::active->entry(note);
}

}  // namespace host
