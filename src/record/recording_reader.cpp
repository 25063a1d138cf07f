// Reading a recording: its one spelling, checked line by line, into compact records.
#include <algorithm>
#include <string_view>

#include "record/recording.h"
#include "run/numbers.h"

namespace host {
namespace {

// Checks the text of a recording and turns it into a Recording, stopping at the first fault with
// one message. The first line, the spelling of the lines and the closing end and sum lines are
// checked before the header and the records are parsed. Each record line is split into words, made
// into a Record by event(), added to the totals by count(), compared with the record before and
// then encoded. The spelling check has to come first, because an empty line would split into no
// words and a doubled blank into an empty one, while the parsers use the first word untested.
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

// Why a line is not spelt as the recorder writes one: words of bytes 21h-7Eh, one blank
// between two; "" when it is.
std::string spelling_fault(std::string_view line) {
  if (line.empty()) return "it is empty";
  if (line.back() == '\r') return "it ends with a carriage return (\\r)";
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == ' ' && (i == 0 || i + 1 == line.size() || line[i + 1] == ' '))
      return i == 0                 ? "it begins with a blank"
             : i + 1 == line.size() ? "it ends with a blank"
                                    : "it has two blanks in a row";
    if (c == '\r') return "it has a carriage return (\\r)";
    if (c == '\t') return "it has a tab (\\t)";
    if (c < 0x20 || c > 0x7E) return "it has the byte " + escape(std::string(1, char(c)));
  }
  return "";
}

// A file service's result: a number, with '!' after it when a device error was met.
bool result_word(std::string s, pc::FileResult* r) {
  r->device_error = !s.empty() && s.back() == '!';
  if (r->device_error) s.pop_back();
  int64_t v;
  if (!parse_signed(s, -1, INT32_MAX, &v)) return false;
  r->value = int(v);
  return true;
}

bool header_key(const std::string& word) {
  return std::any_of(header_lines.begin(), header_lines.end(),
                     [&](const HeaderLine& h) { return word == h.key; });
}

// Good for one read(): the count of snapshots is not set back, and text, bounds, rec and error are
// held by reference and must outlive it.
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
    // records_end_ keeps the end and sum lines out of the record loop. What lies before it ends in
    // a newline, so the find() succeeds.
    if (next_ >= records_end_) return false;
    size_t j = text_.find('\n', next_);
    *line = text_.substr(next_, j - next_);
    next_ = j + 1;
    ++line_;
    return true;
  }
  bool spelt_plainly();
  bool header();
  bool header_line(const HeaderLine& h, size_t row);
  bool count(const Record& r);
  bool in_one_run(const Record& r) const;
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
  Record last_;                // the record before
};

// Every line as the recorder writes it, so that a run has one spelling.
bool Reader::spelt_plainly() {
  line_ = 0;
  for (size_t at = 0; at < text_.size();) {
    const size_t end = text_.find('\n', at);
    ++line_;
    const std::string why = spelling_fault(std::string_view(text_).substr(at, end - at));
    if (!why.empty()) return damaged(why);
    at = end + 1;
  }
  return true;
}

bool Reader::header_line(const HeaderLine& h, size_t row) {
  std::string line;
  if (!next_line(&line)) return damaged("the header ends early");
  std::vector<std::string> w = words_of(line);
  // The first format named the program instead: 3.0, which plays by rules version 1.
  const bool program = first_format_ && row == 0;
  const std::string key = program ? "program" : h.key;
  // Three cases for the message: the key of a row already read is a repeat, another known key came
  // too early, and the rest are unknown. With dos expected, card is a repeat and mouse is early.
  if (w[0] != key) {
    for (size_t i = 0; i < row; ++i)
      if (w[0] == header_lines[i].key) return damaged("the header has '" + w[0] + "' twice");
    if (header_key(w[0])) return damaged("expected '" + key + "' before '" + w[0] + "'");
    return damaged("expected '" + key + "', not '" + w[0] + "'");
  }
  w.erase(w.begin());
  if (program) {
    if (w.size() != 1) return damaged("expected 'program VERSION'");
    if (w[0] != "3.0")
      return fail("the recording was made by tavo " + w[0] + "; this program replays tavo 3.0's");
    return true;
  }
  std::string refusal;
  // False means the words are not of the form, which is damage and names the line. True with a
  // reason means a sound line that this program cannot replay, so the message goes out without a
  // line number.
  if (!h.read(w, &rec_, &refusal)) return damaged(std::string("expected '") + h.form + "'");
  return refusal.empty() || fail(refusal);
}

bool Reader::header() {
  for (size_t row = 0; row < header_lines.size(); ++row)
    if (!header_line(header_lines[row], row)) return false;
  return true;
}

// Adds what the record asks the replay to go through; false past the bounds.
bool Reader::count(const Record& r) {
  // The safe points' bound saturates: --replay-max-ticks may take any 64-bit count.
  const uint64_t max_ticks = bounds_.ticks, per_tick = bounds_.safe_points_per_tick,
                 max_points = max_ticks > UINT64_MAX / per_tick ? UINT64_MAX : max_ticks * per_tick;
  const SafePointRun& run = r.run;
  // For example, 'r 4 2 5' is 4 cells of 2 idle points and one that delivers, so 4 * 3 = 12 safe
  // points, and 4 * 5 = 20 ticks.
  uint64_t points = 0, ticks = 0;
  switch (r.kind) {
    case Record::idle:
      points = run.idle;
      break;
    case Record::cells:
      // Compared before they are multiplied, so that the products cannot wrap (ticks > 0).
      points = run.cell_idle >= max_points || run.cells > max_points / (run.cell_idle + 1)
                   ? UINT64_MAX
                   : run.cells * (run.cell_idle + 1);
      // The division needs cell_ticks above 0; event() has refused 0 before count() is called.
      ticks = run.cells > max_ticks / run.cell_ticks ? UINT64_MAX : run.cells * run.cell_ticks;
      break;
    case Record::input:
      points = 1;
      ticks = r.ticks;
      break;
    case Record::snap:
      if (++snapshots_ > bounds_.snapshots)
        return fail("the recording is refused: line " + std::to_string(line_) + ": more than " +
                    std::to_string(bounds_.snapshots) + " snapshots");
      return true;
    default:
      return true;
  }
  // Compared with what is left, since adding first could wrap. The totals stay within the bounds,
  // so the subtractions do not go below 0.
  if (points > max_points - rec_.safe_points || ticks > max_ticks - rec_.ticks)
    return fail("the recording is refused: line " + std::to_string(line_) + ": the run passes " +
                (ticks > max_ticks - rec_.ticks ? std::to_string(max_ticks) + " ticks"
                                                : std::to_string(max_points) + " safe points") +
                ", more than a real run holds (--replay-max-ticks=N raises the bound)");
  rec_.safe_points += points;
  rec_.ticks += ticks;
  return true;
}

// A run of safe points is written in as few records as it takes: idle ones that come
// before more are in the 'r' record that follows them, and cells like those of the 'r'
// record before are in it.
bool Reader::in_one_run(const Record& r) const {
  if (r.kind != Record::idle && r.kind != Record::cells) return false;
  if (last_.kind == Record::idle && last_.line) return true;
  // Cells of the same shape in a row belong together: 'r 2 2 5' and 'r 1 2 5' must be 'r 3 2 5'.
  // Idle points after cells pass, as those have a record of their own.
  return r.kind == Record::cells && last_.kind == Record::cells &&
         r.run.cell_idle == last_.run.cell_idle && r.run.cell_ticks == last_.run.cell_ticks;
}

bool Reader::read() {
  // First of the checks, because the searches for line ends below count on the last newline. An
  // empty text passes here and fails at the first line instead.
  if (!text_.empty() && text_.back() != '\n')
    return fail("the recording is truncated: its last line is cut");
  std::string magic = std::string(recording_magic) + " ";
  size_t first_end = text_.find('\n');
  std::string first = first_end == std::string::npos ? "" : text_.substr(0, first_end);
  // Tested before the spelling, so that some other file is called no recording instead of being
  // told where its first odd byte is.
  if (first.compare(0, magic.size(), magic) != 0)
    return fail("not a recording: it does not begin with '" + magic + "1'");
  if (!spelt_plainly()) return false;
  first_format_ = first == magic + "1";
  if (!first_format_ && first != magic + std::to_string(recording_version))
    return fail("the recording is of format version " + first.substr(magic.size()) +
                "; this program replays version " + std::to_string(recording_version));
  // The last two lines: end and sum.
  size_t sum_start = text_.rfind('\n', text_.size() - 2) + 1;
  size_t end_start = sum_start > first_end + 1 ? text_.rfind('\n', sum_start - 2) + 1 : 0;
  if (sum_start <= first_end || end_start <= first_end ||
      text_.compare(sum_start, 4, "sum ") != 0 || text_.compare(end_start, 4, "end ") != 0)
    return fail("the recording is truncated: it has no end");
  uint64_t sum;
  // The 5 are 'sum ' and the final newline. The checksum covers the text from its first byte up to
  // the sum line, the end line included.
  if (!hash_word(text_.substr(sum_start + 4, text_.size() - sum_start - 5), &sum) ||
      sum != hash_of(text_.data(), sum_start))
    return fail("the recording is damaged: its checksum does not match");

  next_ = first_end + 1;
  records_end_ = end_start;
  line_ = 1;
  if (!header()) return false;
  std::string line;
  while (next_line(&line)) {
    Record r;
    r.line = line_;
    // The order counts: event() fills the fields and refuses zero ticks, on which the division in
    // count() depends. last_ is replaced only after the record is compared and encoded, as the
    // move may empty its texts and vectors.
    if (!event(words_of(line), &r) || !count(r)) return false;
    if (in_one_run(r))
      return damaged("its safe points belong to the run of line " + std::to_string(last_.line));
    encode_record(r, &rec_.records);
    last_ = std::move(r);
  }
  line_ += 1;
  rec_.end_line = line_;
  std::vector<std::string> w = words_of(text_.substr(end_start, sum_start - 1 - end_start));
  int64_t status;
  if (w.size() != 4 || !parse_signed(w[1], INT32_MIN, INT32_MAX, &status) ||
      !hash_word(w[2], &rec_.screen) || !hash_word(w[3], &rec_.stdout_hash))
    return damaged("expected 'end STATUS SCREEN STDOUT'");
  rec_.status = int(status);
  return true;
}

// aX,Y,MM: the cursor placed at X,Y with the button events MM (hex; 00 a move).
bool Reader::point_word(const std::string& rest, Record* r) {
  size_t c1 = rest.find(','), c2 = c1 == std::string::npos ? c1 : rest.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  int64_t x, y;
  uint8_t buttons;
  // The buttons may use bits 1 to 4 only; bit 0 is the one a motion event carries.
  if (!parse_signed(rest.substr(0, c1), INT16_MIN, INT16_MAX, &x) ||
      !parse_signed(rest.substr(c1 + 1, c2 - c1 - 1), INT16_MIN, INT16_MAX, &y) ||
      !parse_hex_pair(rest.substr(c2 + 1), &buttons) || (buttons & ~0x1E))
    return false;
  pc::MouseEvent e{false, 0, 0, uint16_t(pc::mouse_placed | buttons)};
  e.x = int16_t(x);
  e.y = int16_t(y);
  r->mouse_events.push_back(e);
  return true;
}

bool Reader::input_word(const std::string& w, Record* r) {
  const std::string rest = w.substr(1);
  uint8_t v;
  // The scan codes come first, as the recorder writes them.
  if (w[0] == 'k') {
    if (!r->mouse_events.empty() || !parse_hex_pair(rest, &v)) return false;
    r->scan_codes.push_back(v);
    return true;
  }
  // b00 would report no button, so it is refused, while a place word may have 00 for a move.
  if (w[0] == 'b' && parse_hex_pair(rest, &v) && v && (v & ~0x1E) == 0) {
    r->mouse_events.push_back({false, 0, 0, uint16_t(v)});
    return true;
  }
  if (w[0] == 'a') return point_word(rest, r);
  size_t comma = rest.find(',');
  int64_t dx, dy;
  if (w[0] == 'm' && comma != std::string::npos &&
      parse_signed(rest.substr(0, comma), INT16_MIN, INT16_MAX, &dx) &&
      parse_signed(rest.substr(comma + 1), INT16_MIN, INT16_MAX, &dy)) {
    r->mouse_events.push_back({true, int16_t(dx), int16_t(dy), 0x01});
    return true;
  }
  return false;
}

bool Reader::event(const std::vector<std::string>& w, Record* r) {
  // Tested before the length of the word, since a header key would otherwise be called an unknown
  // record.
  if (header_key(w[0])) return damaged("the header has '" + w[0] + "' twice");
  if (w[0].size() != 1) return damaged("unknown record");
  r->kind = Record::Kind(w[0][0]);
  const size_t n = w.size();
  uint64_t u;
  int64_t v;
  SafePointRun& run = r->run;
  switch (r->kind) {
    case Record::idle:
      if (n == 2 && parse_unsigned(w[1], UINT64_MAX, &run.idle) && run.idle > 0) return true;
      break;
    case Record::cells:
      if (n == 4 && parse_unsigned(w[1], UINT64_MAX, &run.cells) && run.cells > 0 &&
          parse_unsigned(w[2], UINT64_MAX, &run.cell_idle) &&
          parse_unsigned(w[3], UINT32_MAX, &run.cell_ticks) && run.cell_ticks > 0)
        return true;
      break;
    case Record::input:
      // At least one input word has to follow the ticks, as a safe point without input belongs in
      // a run. The ticks may be 0.
      if (n < 3 || !parse_unsigned(w[1], UINT32_MAX, &u)) break;
      r->ticks = uint32_t(u);
      for (size_t i = 2; i < n; ++i)
        if (!input_word(w[i], r)) return damaged("bad input '" + w[i] + "'");
      return true;
    case Record::console:
      if (n == 2 && parse_signed(w[1], -1, 255, &v)) {
        r->console_key = int32_t(v);
        return true;
      }
      break;
    case Record::clock:
      if (n == 2 && parse_unsigned(w[1], UINT32_MAX, &u)) {
        r->time_of_day = uint32_t(u);
        return true;
      }
      break;
    case Record::host_exit:
      if (n == 2 && parse_signed(w[1], INT32_MIN, INT32_MAX, &v)) {
        r->status = int32_t(v);
        return true;
      }
      break;
    case Record::snap:
    case Record::output:
      if (n == 2 && unescape(w[1], &r->text)) return true;
      break;
    case Record::file_service:
      return file_event(w, r);
    case Record::game: {
      int64_t t[7];
      const int64_t lo[7] = {INT32_MIN, INT32_MIN, INT16_MIN, INT16_MIN,
                             INT16_MIN, INT16_MIN, INT16_MIN};
      const int64_t hi[7] = {INT32_MAX, INT32_MAX, INT16_MAX, INT16_MAX,
                             INT16_MAX, INT16_MAX, INT16_MAX};
      if (n != 9 || !hash_word(w[8], &r->screen_hash)) break;
      bool ok = true;
      // t is used only when all seven numbers were good. The bounds in lo and hi are those of the
      // types cast to below.
      for (size_t i = 0; i < 7; ++i) ok = ok && parse_signed(w[i + 1], lo[i], hi[i], &t[i]);
      if (!ok) break;
      r->game_end = {int32_t(t[0]), int32_t(t[1]), int16_t(t[2]), int16_t(t[3]),
                     int16_t(t[4]), int16_t(t[5]), int16_t(t[6])};
      return true;
    }
    default:
      return damaged("unknown record '" + w[0] + "'");
  }
  return damaged("bad '" + w[0] + "' record");
}

bool Reader::file_event(const std::vector<std::string>& w, Record* r) {
  const size_t n = w.size();
  FileRecord& f = r->file;
  bool known = false;
  // remove has to stay the last FileOp, or later ones would not be tried. The test of n guards
  // w[1].
  for (int i = 0; n > 1 && !known && i <= int(pc::FileOp::remove); ++i) {
    f.op = pc::FileOp(i);
    known = w[1] == file_op_name(f.op);
  }
  if (!known) return damaged("unknown file service");
  int64_t handle = -1;
  uint64_t size = 0;
  bool ok;
  if (takes_name(f.op)) {
    ok = n == 4 && unescape(w[2], &f.name) && result_word(w[3], &f.result);
  } else if (f.op == pc::FileOp::read || f.op == pc::FileOp::write) {
    // For example, 'f read 5 4 2 41ff' asks handle 5 for 4 bytes and gets 2, 41h and FFh. A result
    // larger than the size asked for is refused.
    ok = n == 6 && parse_signed(w[2], -1, INT32_MAX, &handle) &&
         parse_unsigned(w[3], UINT32_MAX, &size) && result_word(w[4], &f.result) &&
         f.result.value <= int64_t(size);
    f.size = uint32_t(size);
    if (ok && f.op == pc::FileOp::write) ok = hash_word(w[5], &f.data_hash);
    if (ok && f.op == pc::FileOp::read) {
      // A read with the result -1 has no bytes, like one with 0, and a minus stands for them,
      // since a word cannot be empty.
      const size_t bytes = size_t(std::max(f.result.value, 0));
      ok = bytes == 0 ? w[5] == "-" : w[5].size() == bytes * 2;
      uint8_t byte;
      for (size_t i = 0; ok && i < bytes; ++i) {
        ok = parse_hex_pair(std::string_view(w[5]).substr(i * 2, 2), &byte);
        f.data.push_back(byte);
      }
    }
  } else {
    ok = n == 4 && parse_signed(w[2], -1, INT32_MAX, &handle) && result_word(w[3], &f.result);
  }
  f.handle = ok && !takes_name(f.op) ? int(handle) : -1;
  if (!ok) return damaged("bad 'f " + w[1] + "' record");
  return true;
}

}  // namespace

void RecordingDeleter::operator()(Recording* r) const {
  delete r;
}

RecordingPtr read_recording(const std::string& text, std::string* error,
                            const ReplayBounds& bounds) {
  RecordingPtr rec(new Recording);
  // On a failure the half-filled Recording is freed with rec and *error says why; on success
  // *error is left as it was.
  if (!Reader(text, bounds, rec.get(), error).read()) return nullptr;
  return rec;
}

}  // namespace host
