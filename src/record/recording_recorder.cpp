// The recorder: the run written down as it goes, and each high-score entry's recording.
#include <cstdio>
#include <map>
#include <ostream>

#include "record/recording.h"

namespace host {
namespace {

// Sits between the machine and the real host: calls go on to inner_, and the answers a replay
// could not work out again are written down as lines of text. begin() or go_on() must come first,
// since they make this the journal. Quiet safe points gather in run_ until another record needs
// writing; line() puts them in front of it, so the text keeps the order of the run. end() closes
// the text with its sum.
class Recorder final : public Journaled {
 public:
  Recorder(pc::Host* inner, std::ostream& out, const pc::Config& config, int argc, char** argv,
           EntryKeeper keeper)
      : inner_(inner), out_(out), keeper_(keeper) {
    header_.config = config;
    // argv[0] is dropped; replay() puts its own in front. continuing_recorder passes argc 0 with a
    // null argv, which is then not touched.
    if (argc > 0) header_.args.assign(argv + 1, argv + argc);
  }

  // No record is made: a replay takes its ticks from the safe points.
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
    // The hash takes every byte, but only text written during a host_call gets a record. The rest
    // comes from the run itself, which writes it again in a replay.
    stdout_.add(s, n);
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
  bool so_far(std::string* text) override;
  bool wrote() override {
    // Reading clears the flag, so several written files closed between two calls give one true.
    bool w = wrote_;
    wrote_ = false;
    return w;
  }

  // Goes on from a run recorded so far (continuing_recorder).
  void go_on(const std::string& written, const SafePointRun& run, uint64_t due,
             uint64_t stdout_state) {
    pc::set_journal(this);
    active = this;
    // Goes through emit() to bring sum_, text_ and the stream to where the earlier run left them.
    // The header is already in this text, so begin() is not called as well.
    emit(written);
    run_ = run;
    due_ = due;
    stdout_ = Hash(stdout_state);
  }

 private:
  // The recording so far, ended here with status 0.
  std::string whole_here() const {
    const std::string tail =
        run_.lines() + "end 0 " + hex64(screen_hash()) + " " + hex64(stdout_.value()) + "\n";
    // A copy, because the recording goes on afterwards and this tail must not count in its sum.
    // For the same reason run_ is read here but not cleared.
    Hash sum = sum_;
    sum.add(tail.data(), tail.size());
    return text_ + tail + "sum " + hex64(sum.value()) + "\n";
  }
  template <typename Call>
  void host_call(Call call) {
    // While this is set, write_stdout() records what it is given as the host's text.
    in_host_ = true;
    try {
      call();
    } catch (const pc::Exit& e) {
      in_host_ = false;
      // The exit is written after any text the host put out before it, then thrown on so that the
      // run still ends.
      line("x " + std::to_string(e.code));
      throw;
    }
    in_host_ = false;
  }
  // Whole lines, each with its newline.
  void emit(const std::string& lines) {
    sum_.add(lines.data(), lines.size());
    out_ << lines;
    if (!keeper_ || !kept_whole_) return;
    // Tested before the lines are added: a text of exactly recording_max_bytes is kept, one byte
    // more is not. Once false it stays false, while out_ still gets everything.
    kept_whole_ = text_.size() + lines.size() <= recording_max_bytes;
    if (kept_whole_) {
      text_ += lines;
    } else {
      std::string().swap(text_);  // too long to replay: no entry's recording is kept
    }
  }
  // A record other than a plain safe point: the run of those before it goes first.
  void line(const std::string& s) {
    std::string lines = run_.lines();
    lines += s;
    lines += '\n';
    emit(lines);
    run_ = {};
  }

  pc::Host* inner_;
  std::ostream& out_;
  Recording header_;
  EntryKeeper keeper_;
  std::string text_;  // what was written, for the keeper
  bool kept_whole_ = true;
  bool in_host_ = false;
  uint64_t due_ = 0;  // ticks due at the last safe point
  SafePointRun run_;  // the safe points not yet written
  Hash sum_, stdout_;
  // Keyed by handle; the value tells whether that file has been written to since it was opened.
  std::map<int, bool> open_;  // the files the run holds open: written to
  bool wrote_ = false;        // a written file was closed
};

void Recorder::safe_point(uint64_t* ticks_due, std::deque<uint8_t>* scan_codes,
                          std::deque<pc::MouseEvent>* mouse_events) {
  // *ticks_due is a running total and the recording holds the steps: with due_ 100, a total of 103
  // gives 3. A total of 98 gives 0 and leaves due_ at 100, so it never goes back.
  uint64_t d = *ticks_due > due_ ? *ticks_due - due_ : 0;
  due_ += d;
  if (scan_codes->empty() && mouse_events->empty()) {
    // add() hands back a run when one is complete; until then nothing is written.
    const SafePointRun done = run_.add(d);
    if (!done.empty()) emit(done.lines());
    return;
  }
  // A step of 2 ticks with the scan code 0x1E becomes "i 2 k1e".
  std::string s = "i " + std::to_string(d);
  char buf[24];
  for (uint8_t c : *scan_codes) {
    std::snprintf(buf, sizeof buf, " k%02x", c);
    s += buf;
  }
  for (const pc::MouseEvent& e : *mouse_events) {
    // A placed mouse is written with its position, a moved one with its distances, and otherwise
    // only the mask.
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
  // The service runs first, since its result and the bytes it read belong in the record. A read of
  // 4 bytes from handle 5 that gets 0x41 0x42 ends in "5 4 2 4142".
  pc::FileResult r = run();
  std::string s = std::string("f ") + file_op_name(call.op) + " ";
  s += takes_name(call.op) ? escape(call.name) : std::to_string(call.handle);
  if (call.op == pc::FileOp::read || call.op == pc::FileOp::write)
    s += ' ' + std::to_string(call.size);
  s += ' ' + std::to_string(r.value);
  if (r.device_error) s += '!';
  // A hash is enough for a write: the replayed run makes the bytes again and they are only
  // compared.
  if (call.op == pc::FileOp::write) s += " " + hex64(hash_of(call.data, call.size));
  if (call.op == pc::FileOp::read) {
    // The dash stands for no data, whether the result is 0 or negative.
    s += r.value > 0 ? " " : " -";
    const auto* p = static_cast<const uint8_t*>(call.data);
    for (int i = 0; i < r.value; ++i) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02x", p[i]);
      s += buf;
    }
  }
  line(s);
  // These are the calls whose result is a handle; the three left out take a name but open nothing.
  bool opens = takes_name(call.op) && call.op != pc::FileOp::exists &&
               call.op != pc::FileOp::can_read_write && call.op != pc::FileOp::remove;
  if (opens && r.value >= 0) open_[r.value] = false;
  if (call.op == pc::FileOp::write && open_.count(call.handle)) open_[call.handle] = true;
  if (call.op == pc::FileOp::close && open_.count(call.handle)) {
    // Kept true until wrote() is asked, even if files that were only read are closed in between.
    wrote_ = wrote_ || open_[call.handle];
    open_.erase(call.handle);
  }
  return r;
}

void Recorder::begin() {
  pc::set_journal(this);
  active = this;
  // Asked of inner_ directly, so the time goes into the header and makes no record of its own.
  header_.clock = inner_->time_of_day();
  std::string h = std::string(recording_magic) + " " + std::to_string(recording_version) + "\n";
  for (const HeaderLine& l : header_lines) {
    const std::string words = l.write(header_);
    h += l.key + (words.empty() ? "" : " " + words) + "\n";
  }
  emit(h);
}

void Recorder::game_end(const GameEnd& g) {
  line("g " + std::to_string(g.result) + " " + std::to_string(g.score) + " " +
       std::to_string(g.blocks) + " " + std::to_string(g.seconds) + " " + std::to_string(g.board) +
       " " + std::to_string(g.level) + " " + std::to_string(g.speed) + " " + hex64(screen_hash()));
  // Comes after line(), so the text handed over includes this game's record.
  if (game_recording_hook && keeper_ && kept_whole_) game_recording_hook(g, whole_here());
}

// The recording so far, ended here: a replay of it stops at this entry, with status 0.
void Recorder::entry(const EntryNote& note) {
  // Writes no record itself; a replay knows the entry by the recording ending there.
  if (keeper_ && kept_whole_) keeper_(note, whole_here());
}

// Never inside a hold: a run brought back from here holds no file.
bool Recorder::so_far(std::string* text) {
  // A false leaves *text as it was.
  if (!keeper_ || !kept_whole_ || !open_.empty()) return false;
  *text = whole_here();
  return true;
}

int Recorder::end(int status) {
  line("end " + std::to_string(status) + " " + hex64(screen_hash()) + " " + hex64(stdout_.value()));
  // Written straight to out_, because the sum covers the lines before it, the end line included,
  // but not itself.
  out_ << "sum " << hex64(sum_.value()) << "\n";
  out_.flush();
  pc::set_journal(nullptr);
  active = nullptr;
  // A stream stays failed once a write fails, so this one test after the flush covers the whole
  // run.
  if (!out_) {
    std::fputs("tavo: the recording could not be written\n", stderr);
    return record_unwritten;
  }
  return status;
}

}  // namespace

// While this is null no game gets its own recording.
void (*game_recording_hook)(const GameEnd& game, const std::string& recording) = nullptr;

int record_run(const pc::Config& config, pc::Host* host, std::ostream& out, Entry entry, int argc,
               char** argv, EntryKeeper keeper) {
  Recorder recorder(host, out, config, argc, argv, keeper);
  // The recorder is passed twice, as the host and as the journal.
  return run_machine(config, &recorder, entry, argc, argv, &recorder);
}

std::unique_ptr<Journaled> continuing_recorder(pc::Host* inner, std::ostream& out,
                                               EntryKeeper keeper, const std::string& written,
                                               const SafePointRun& run, uint64_t due,
                                               uint64_t stdout_state) {
  auto recorder = std::make_unique<Recorder>(inner, out, pc::Config{}, 0, nullptr, keeper);
  // The recorder is the active journal from here on.
  recorder->go_on(written, run, due, stdout_state);
  return recorder;
}

bool run_so_far(std::string* recording) {
  // False too when nothing is being recorded.
  return Journaled::active && Journaled::active->so_far(recording);
}

bool run_wrote() {
  return Journaled::active && Journaled::active->wrote();
}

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
