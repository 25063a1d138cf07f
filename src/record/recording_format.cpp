// The recording format: its words, checks, header, safe-point runs and compact records.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "record/recording.h"
#include "run/numbers.h"
#include "run/png.h"
#include "run/screen.h"

namespace host {

// Turns the parts of a recording into words and bytes and back again. Texts, hashes and header
// values each have a writer and a reader that have to agree on the spelling. SafePointRun folds
// safe points into cells as add() gets them, and take() hands them out in the same order. In
// memory the records are compact: encode_record() and decode_record() go through the same fields
// in the same order, so a change to one needs the same change in the other.
Journaled* Journaled::active = nullptr;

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
  h.add(size, sizeof size);
  const uint8_t* end = copy.pixels() + size_t(copy.width()) * copy.height();
  // The three colour bytes are hashed in place of the pixel's index, so a picture that looks the
  // same through a differently ordered palette keeps its hash.
  for (const uint8_t* p = copy.pixels(); p < end; ++p) h.add(copy.rgb() + *p * 3, 3);
  return h.value();
}

uint64_t card_hash(const pc::CardProfile& card) {
  // The header stores this hash, so the fields, their order and their width are part of the
  // format. Adding or moving one changes the hash of each card with modes, and the card row then
  // refuses recordings made before.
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

std::string card_name(const pc::CardProfile& card) {
  for (const char* name : {"svga", "novesa", "gran64k", "winaonly", "novga"}) {
    pc::Card c;
    if (pc::parse_card(name, &c) && card_hash(pc::card_profile(c)) == card_hash(card)) return name;
  }
  return "custom";
}

std::string escape(const std::string& text) {
  // An empty text needs a word of its own, as the words of a line are split at blanks. It cannot
  // clash with the text of a backslash and a minus, which comes out as \x5c-.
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

// The one spelling escape() gives: \xHH only for the bytes that do not stand for
// themselves.
bool unescape(const std::string& word, std::string* text) {
  text->clear();
  if (word == "\\-") return true;
  if (word.empty()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '\\') {
      text->push_back(word[i]);
      continue;
    }
    uint8_t byte;
    // With the backslash last in the word, the compare meets an empty rest and fails, so the
    // substr() behind it does not start past the end. An escape for a byte that stands for itself
    // is refused: \x41 must be written A.
    if (word.compare(i + 1, 1, "x") != 0 ||
        !parse_hex_pair(std::string_view(word).substr(i + 2, 2), &byte) ||
        (byte > 0x20 && byte < 0x7F && byte != '\\'))
      return false;
    text->push_back(char(byte));
    i += 3;
  }
  return true;
}

std::string hex64(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

bool hash_word(const std::string& word, uint64_t* out) {
  if (word.size() != 16) return false;
  uint64_t v = 0;
  uint8_t byte;
  for (size_t i = 0; i < 16; i += 2) {
    if (!parse_hex_pair(std::string_view(word).substr(i, 2), &byte)) return false;
    v = v << 8 | byte;
  }
  *out = v;
  return true;
}

namespace {

// Indexed by the number of the FileOp, so the order has to follow the enum. The names are words in
// recordings: the reader finds an operation by comparing with them, and renaming one makes
// recordings with the old name unreadable.
constexpr const char* op_names[] = {"exists",    "access", "create-new", "open-excl",
                                    "open-read", "create", "read",       "write",
                                    "seek",      "close",  "delete"};

}  // namespace

const char* file_op_name(pc::FileOp op) {
  return op_names[size_t(op)];
}

bool takes_name(pc::FileOp op) {
  using pc::FileOp;
  return op != FileOp::read && op != FileOp::write && op != FileOp::seek_start &&
         op != FileOp::close;
}

// ---------------------------------------------------------------------------------------
// Runs of safe points

SafePointRun SafePointRun::add(uint64_t ticks) {
  // idle counts the safe points since the last ticks. Given 0 0 5 0 0 5, the first 5 opens a cell
  // of two idle points and the second finds idle at 2 again, so cells becomes 2. A following 0 5
  // does not fit, as idle is 1: the two cells come back in done and a new cell starts.
  SafePointRun done;
  if (ticks == 0) {
    ++idle;
  } else if (cells && cell_idle == idle && cell_ticks == ticks) {
    ++cells;
    idle = 0;
  } else {
    // done.idle stays 0, because the idle points since the last cell go into the new one and would
    // otherwise be written twice. For the first ticks of a run cells is still 0, so done comes
    // back empty.
    done.cells = cells;
    done.cell_idle = cell_idle;
    done.cell_ticks = cell_ticks;
    cells = 1;
    cell_idle = idle;
    cell_ticks = ticks;
    idle = 0;
  }
  return done;
}

uint64_t SafePointRun::take() {
  // The idle points come after the cells, so they are touched only when no cell is left. On an
  // empty run the count would wrap, which is why the caller has to check empty() first.
  if (cells == 0) {
    --idle;
    return 0;
  }
  // A run of 2 cells with 2 idle points and 5 ticks gives 0 0 5 0 0 5. cell_taken_ keeps the place
  // within the cell between calls and starts over once the ticks are delivered.
  if (cell_taken_ < cell_idle) {
    ++cell_taken_;
    return 0;
  }
  cell_taken_ = 0;
  --cells;
  return cell_ticks;
}

std::string SafePointRun::lines() const {
  std::string s;
  if (cells)
    s += "r " + std::to_string(cells) + " " + std::to_string(cell_idle) + " " +
         std::to_string(cell_ticks) + "\n";
  if (idle) s += "p " + std::to_string(idle) + "\n";
  return s;
}

// ---------------------------------------------------------------------------------------
// The header

namespace {

bool one_number(const std::vector<std::string>& w, uint64_t max, uint64_t* out) {
  return w.size() == 1 && parse_unsigned(w[0], max, out);
}

template <typename T>
bool number_into(const std::vector<std::string>& w, uint64_t max, T* out) {
  uint64_t n;
  if (!one_number(w, max, &n)) return false;
  *out = T(n);
  return true;
}

}  // namespace

// The reader goes through the rows by index, so their order is the order of the lines. The rules
// row has to stay first, because a recording of the first format has its program line in that
// place. A new row makes recordings without that line unreadable.
const std::vector<HeaderLine> header_lines = {
    {"rules", "rules VERSION", [](const Recording&) { return std::to_string(rules_version); },
     [](const std::vector<std::string>& w, Recording*, std::string* refusal) {
       uint64_t rules;
       if (!one_number(w, UINT32_MAX, &rules)) return false;
       // Another version is still well formed, so the answer is true and the reason goes into
       // *refusal; returning false would report the line as damaged.
       if (rules != uint64_t(rules_version))
         *refusal = "the recording needs the game's rules version " + std::to_string(rules) +
                    "; this program plays by version " + std::to_string(rules_version);
       return true;
     }},
    {"card", "card NAME HASH",
     [](const Recording& rec) {
       return card_name(rec.config.card) + " " + hex64(card_hash(rec.config.card));
     },
     [](const std::vector<std::string>& w, Recording* rec, std::string* refusal) {
       uint64_t hash;
       pc::Card card;
       if (w.size() != 2 || !hash_word(w[1], &hash)) return false;
       // The name finds the profile, and the hash checks that its fields are those of the
       // recording. A card of the right name with changed fields is refused.
       if (!pc::parse_card(w[0].c_str(), &card)) {
         *refusal = "the recording was made with a card this program does not have: " + w[0];
       } else {
         rec->config.card = pc::card_profile(card);
         if (card_hash(rec->config.card) != hash)
           *refusal = "the recording's card " + w[0] + " is not this program's " + w[0];
       }
       return true;
     }},
    {"dos", "dos M.mm",
     [](const Recording& rec) {
       const unsigned minor = rec.config.dos_minor;
       return std::to_string(rec.config.dos_major) + (minor < 10 ? ".0" : ".") +
              std::to_string(minor);
     },
     [](const std::vector<std::string>& w, Recording* rec, std::string*) {
       size_t dot = w.size() == 1 ? w[0].find('.') : std::string::npos;
       uint64_t major;
       // Two characters must follow the dot, which also keeps the two reads below inside the word.
       // In 3.30 the dot is at 1 and the size is 4.
       if (dot == std::string::npos || w[0].size() != dot + 3 ||
           !parse_unsigned(std::string_view(w[0]).substr(0, dot), 255, &major))
         return false;
       const char tens = w[0][dot + 1], ones = w[0][dot + 2];  // two digits, "00" too
       if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
       rec->config.dos_major = uint8_t(major);
       rec->config.dos_minor = uint8_t((tens - '0') * 10 + (ones - '0'));
       return true;
     }},
    {"mouse", "mouse 0|1", [](const Recording& rec) { return std::to_string(rec.config.mouse); },
     [](const std::vector<std::string>& w, Recording* rec, std::string*) {
       return number_into(w, 1, &rec->config.mouse);
     }},
    {"kbd-intercept", "kbd-intercept 0|1",
     [](const Recording& rec) { return std::to_string(rec.config.kbd_intercept); },
     [](const std::vector<std::string>& w, Recording* rec, std::string*) {
       return number_into(w, 1, &rec->config.kbd_intercept);
     }},
    {"keyboard-console", "keyboard-console 0|1",
     [](const Recording& rec) { return std::to_string(rec.config.keyboard_console); },
     [](const std::vector<std::string>& w, Recording* rec, std::string*) {
       return number_into(w, 1, &rec->config.keyboard_console);
     }},
    {"fail-alloc", "fail-alloc N",
     [](const Recording& rec) { return std::to_string(rec.config.fail_alloc); },
     [](const std::vector<std::string>& w, Recording* rec, std::string*) {
       return number_into(w, 1u << 30, &rec->config.fail_alloc);
     }},
    {"clock", "clock TICKS", [](const Recording& rec) { return std::to_string(rec.clock); },
     [](const std::vector<std::string>& w, Recording* rec, std::string*) {
       return number_into(w, UINT32_MAX, &rec->clock);
     }},
    {"args", "args ARG...",
     [](const Recording& rec) {
       std::string s;
       for (const std::string& a : rec.args) {
         if (!s.empty()) s += ' ';
         s += escape(a);
       }
       return s;
     },
     [](const std::vector<std::string>& w, Recording* rec, std::string*) {
       for (const std::string& a : w) {
         std::string arg;
         if (!unescape(a, &arg)) return false;
         rec->args.push_back(arg);
       }
       return true;
     }},
};

// ---------------------------------------------------------------------------------------
// Records kept compact

namespace {

// Seven bits to a byte, lowest first, with the top bit set while more follow. 300 becomes AC 02; a
// number below 128 takes one byte and the largest 64-bit one takes ten.
void put_number(uint64_t v, std::vector<uint8_t>* out) {
  for (; v >= 0x80; v >>= 7) out->push_back(uint8_t(v | 0x80));
  out->push_back(uint8_t(v));
}
void put_signed(int64_t v, std::vector<uint8_t>* out) {  // zigzag: small either side of 0
  // v >> 63 is all ones for a negative number and 0 otherwise, so 0, -1, 1, -2 become 0, 1, 2, 3.
  // Without this a -1 would take ten bytes.
  put_number((uint64_t(v) << 1) ^ uint64_t(v >> 63), out);
}
void put_bytes(const void* data, size_t n, std::vector<uint8_t>* out) {
  put_number(n, out);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + n);
}

struct Decoder {
  const std::vector<uint8_t>& in;
  size_t pos;
  uint64_t number() {
    uint64_t v = 0;
    for (int shift = 0; pos < in.size() && shift < 64; shift += 7) {
      uint8_t b = in[pos++];
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    return v;
  }
  int64_t signed_number() {
    uint64_t v = number();
    return int64_t(v >> 1) ^ -int64_t(v & 1);
  }
  uint8_t byte() { return pos < in.size() ? in[pos++] : 0; }
  template <typename Bytes>
  void bytes(Bytes* out) {
    size_t n = std::min<size_t>(number(), in.size() - pos);
    const auto* p = in.data() + pos;
    out->assign(p, p + n);
    pos += n;
  }
};

}  // namespace

void encode_record(const Record& r, std::vector<uint8_t>* out) {
  // Kind and line come first for all kinds, and the kind tells the decoder which fields follow.
  // Fields of other kinds are not stored and come back as their defaults.
  out->push_back(uint8_t(r.kind));
  put_number(uint64_t(r.line), out);
  switch (r.kind) {
    case Record::idle:
      put_number(r.run.idle, out);
      break;
    case Record::cells:
      put_number(r.run.cells, out);
      put_number(r.run.cell_idle, out);
      put_number(r.run.cell_ticks, out);
      break;
    case Record::input:
      put_number(r.ticks, out);
      put_bytes(r.scan_codes.data(), r.scan_codes.size(), out);
      put_number(r.mouse_events.size(), out);
      for (const pc::MouseEvent& e : r.mouse_events) {
        out->push_back(uint8_t(e.motion));
        put_signed(e.dx, out);
        put_signed(e.dy, out);
        put_number(e.mask, out);
        if (e.mask & pc::mouse_placed) {  // the place of direct pointing
          put_signed(e.x, out);
          put_signed(e.y, out);
        }
      }
      break;
    case Record::console:
      put_signed(r.console_key, out);
      break;
    case Record::clock:
      put_number(r.time_of_day, out);
      break;
    case Record::file_service: {
      const FileRecord& f = r.file;
      out->push_back(uint8_t(f.op));
      put_bytes(f.name.data(), f.name.size(), out);
      put_signed(f.handle, out);
      put_number(f.size, out);
      // Value and error flag share one number: 5 with an error is 11, -1 without one is -2 and -1
      // with one is -1. The widening to 64 bits keeps the doubling from overflowing.
      put_signed(int64_t(f.result.value) * 2 + f.result.device_error, out);
      put_bytes(f.data.data(), f.data.size(), out);
      put_number(f.data_hash, out);
      break;
    }
    case Record::snap:
    case Record::output:
      put_bytes(r.text.data(), r.text.size(), out);
      break;
    case Record::host_exit:
      put_signed(r.status, out);
      break;
    case Record::game: {
      const GameEnd& g = r.game_end;
      for (int64_t v : {int64_t(g.result), int64_t(g.score), int64_t(g.blocks), int64_t(g.seconds),
                        int64_t(g.board), int64_t(g.level), int64_t(g.speed)})
        put_signed(v, out);
      put_number(r.screen_hash, out);
      break;
    }
  }
}

bool decode_record(const std::vector<uint8_t>& in, size_t* pos, Record* r) {
  if (*pos >= in.size()) return false;
  // The decoder moves its own copy of the position, and *pos follows at the end. *r is cleared
  // first, so a caller can use one Record for a whole loop without keeping fields of the record
  // before.
  Decoder d{in, *pos};
  *r = Record{};
  r->kind = Record::Kind(d.byte());
  r->line = int(d.number());
  switch (r->kind) {
    case Record::idle:
      r->run.idle = d.number();
      break;
    case Record::cells:
      r->run.cells = d.number();
      r->run.cell_idle = d.number();
      r->run.cell_ticks = d.number();
      break;
    case Record::input:
      r->ticks = uint32_t(d.number());
      d.bytes(&r->scan_codes);
      // The test against the end of in stops a count larger than the bytes left.
      for (uint64_t i = 0, count = d.number(); i < count && d.pos < in.size(); ++i) {
        pc::MouseEvent e{};
        e.motion = d.byte();
        e.dx = int16_t(d.signed_number());
        e.dy = int16_t(d.signed_number());
        e.mask = uint16_t(d.number());
        if (e.mask & pc::mouse_placed) {
          e.x = int16_t(d.signed_number());
          e.y = int16_t(d.signed_number());
        }
        r->mouse_events.push_back(e);
      }
      break;
    case Record::console:
      r->console_key = int32_t(d.signed_number());
      break;
    case Record::clock:
      r->time_of_day = uint32_t(d.number());
      break;
    case Record::file_service: {
      FileRecord& f = r->file;
      f.op = pc::FileOp(d.byte());
      d.bytes(&f.name);
      f.handle = int(d.signed_number());
      f.size = uint32_t(d.number());
      int64_t v = d.signed_number();
      f.result = {int(v >> 1), bool(v & 1)};  // arithmetic shift: -1 stays -1
      d.bytes(&f.data);
      f.data_hash = d.number();
      break;
    }
    case Record::snap:
    case Record::output:
      d.bytes(&r->text);
      break;
    case Record::host_exit:
      r->status = int32_t(d.signed_number());
      break;
    case Record::game: {
      GameEnd& g = r->game_end;
      g.result = int32_t(d.signed_number());
      g.score = int32_t(d.signed_number());
      g.blocks = int16_t(d.signed_number());
      g.seconds = int16_t(d.signed_number());
      g.board = int16_t(d.signed_number());
      g.level = int16_t(d.signed_number());
      g.speed = int16_t(d.signed_number());
      r->screen_hash = d.number();
      break;
    }
  }
  *pos = d.pos;
  return true;
}

}  // namespace host
