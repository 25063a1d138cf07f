// The player: a recorded run given to the machine again and checked, and what the app
// calls to record or replay.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "record/kept.h"
#include "record/recording.h"
#include "run/paths.h"
#include "run/png.h"
#include "run/untrusted.h"

namespace host {
namespace {

// The make codes of the keys that set a shown replay's pace.
constexpr uint8_t scan_keypad_plus = 0x4E, scan_equals = 0x0D, scan_keypad_minus = 0x4A,
                  scan_minus = 0x0C;

// Words for the messages of diverge() and end(). A null record means the recording has nothing
// left. Idle, cells and input records share one phrase, as each is taken at a safe point.
std::string describe(const Record* r) {
  if (!r) return "the end of the run";
  switch (r->kind) {
    case Record::idle:
    case Record::cells:
    case Record::input:
      return "a safe point";
    case Record::console:
      return "a console key";
    case Record::clock:
      return "a read of the time of day";
    case Record::file_service:
      return std::string("the file service '") + file_op_name(r->file.op) + " " +
             (takes_name(r->file.op) ? escape(r->file.name) : std::to_string(r->file.handle)) + "'";
    case Record::snap:
      return "a snapshot";
    case Record::output:
      return "text from the host";
    case Record::host_exit:
      return "the host ending the run";
    case Record::game:
      return "the end of a game";
  }
  return "?";
}

// Acts as both host and journal for a replayed run, answering it from the recording. next_ holds
// the record still to come: each call that needs an answer takes it through expect() or
// safe_point(), and a record of the wrong kind ends the run through diverge(). What the host did
// by itself is done again by host_records(). A view, if there is one, only shows the run and sets
// its pace; its keys do not reach the run. end() compares the outcome with the recording's.
class Player final : public Journaled {
 public:
  Player(const Recording& rec, const ReplayOptions& options, std::vector<GameEnd>* games,
         std::vector<EntryMade>* entries)
      : rec_(rec),
        view_(options.view),
        speed_(options.speed),
        departure_(options.departure),
        snapshot_view_(options.snapshot_view),
        games_(games),
        entries_(entries) {
    // Reads the first record, so that peek() has an answer before the run makes its first call.
    advance();
  }

  // Time moves only at safe points, by the recorded ticks, however fast the replay runs.
  uint64_t ticks() override { return due_; }
  uint32_t time_of_day() override {
    return expect(Record::clock, "reads the time of day").time_of_day;
  }
  void pump() override {
    // Recorded text and exits come before the view is served, as pump() may throw here.
    host_records();
    if (view_) viewer([&] { view_->pump(); });
  }
  // Nothing is waited for here or in delay(); pace() does the waiting when a view is shown.
  void halt(bool) override { host_records(); }
  void delay(unsigned) override { host_records(); }
  void present() override {
    if (view_) view_->present();
  }
  void write_stdout(const char* s, size_t n) override {
    // Hashed even when nothing is shown, since end() compares the hash with the recording's.
    stdout_.add(s, n);
    if (view_) {
      view_->write_stdout(s, n);
    } else if (!departure_) {
      // With no view the text goes out by the base class, but a replay that has departure_ stays
      // silent.
      Host::write_stdout(s, n);
    }
  }
  void write_console(const char* s, size_t n) override {
    if (view_) {
      view_->write_console(s, n);
    } else if (!departure_) {
      std::fwrite(s, 1, n, stderr);
      std::fflush(stderr);
    }
  }
  int console_getch() override {
    return expect(Record::console, "reads a console key").console_key;
  }
  void ended() override {
    if (view_) viewer([&] { view_->ended(); });
  }

  void safe_point(uint64_t* ticks_due, std::deque<uint8_t>* scan_codes,
                  std::deque<pc::MouseEvent>* mouse_events) override;
  pc::FileResult file(const pc::FileCall& call,
                      const std::function<pc::FileResult()>& run) override;

  void begin() override {
    pc::set_journal(this);
    active = this;
    // The pace counts from the view's clock at this moment, not from zero.
    if (view_) pace_view_ = view_->ticks();
  }
  int end(int status) override;
  void game_end(const GameEnd& g) override;
  void snapshot(const std::string&) override {}
  void entry(const EntryNote& note) override;
  // Both must be used up: a run of safe points may still be under way after its record was taken.
  bool done() const override { return !in_run() && !peek(); }
  uint64_t ticks_due() const override { return due_; }
  uint64_t stdout_state() const override { return stdout_.value(); }

 private:
  const Record* peek() const { return has_next_ ? &next_ : nullptr; }
  // Overwrites next_, so a record still needed must be copied or moved out first.
  void advance() { has_next_ = decode_record(rec_.records, &at_, &next_); }
  bool in_run() const { return !run_.empty(); }
  // line: of the record in question; 0 for the next one.
  void report(const std::string& what, int line = 0) const {
    // With no record left, the line of the recording's end is named.
    if (line == 0) line = peek() ? peek()->line : rec_.end_line;
    std::string text = "the replay departs from the recording at safe point " +
                       std::to_string(safe_points_) + " (tick " + std::to_string(due_) + ", line " +
                       std::to_string(line) + " of the recording): " + what;
    if (departure_) {
      *departure_ = text;
    } else {
      std::fprintf(stderr, "tavo: %s\n", text.c_str());
    }
  }
  [[noreturn]] void diverge(const std::string& what, int line = 0) {
    report(what, line);
    // Tells end() that the departure is already reported. The exit thrown next unwinds the run.
    diverged_ = true;
    throw pc::Exit{replay_diverged};
  }
  Record expect(Record::Kind kind, const std::string& what) {
    // The rest of a run comes before next_, so even a next record of the right kind would be out
    // of turn.
    if (in_run()) diverge("the run " + what + " where the recording has a safe point");
    const Record* r = peek();
    if (!r || r->kind != kind)
      diverge("the run " + what + " where the recording has " + describe(r));
    Record taken = std::move(next_);
    advance();
    return taken;
  }
  // What the host did between two safe points: snapshots, text, the end of the run.
  void host_records();
  void snap(const std::string& name);
  template <typename Call>
  void viewer(Call call) {
    try {
      call();
    } catch (const pc::Exit&) {
      // Marks an exit that came from the view, which end() must tell from one in the recording.
      viewer_exit_ = true;  // the window was closed
      throw;
    }
  }
  void pace(const std::deque<uint8_t>& live_keys);

  // Held by reference, so the recording must outlive the player.
  const Recording& rec_;
  pc::Host* view_;
  int speed_;
  std::string* departure_;
  View snapshot_view_;
  std::vector<GameEnd>* games_;
  std::vector<EntryMade>* entries_;
  size_t at_ = 0;  // in the encoded records, after next_
  Record next_;
  bool has_next_ = false;
  uint64_t safe_points_ = 0, due_ = 0;
  SafePointRun run_;  // the run of safe points under way
  bool diverged_ = false, viewer_exit_ = false;
  uint64_t pace_view_ = 0, pace_due_ = 0;  // where the pace was last set
  std::map<int, std::string> names_;       // open handles
  Hash stdout_;
};

// Takes records up to the first that some other call must ask for, and leaves that one in next_.
// Does nothing while a run of safe points is under way, since those come first.
void Player::host_records() {
  while (!in_run() && peek()) {
    const Record r = *peek();  // a copy: advance() takes the next one
    if (r.kind == Record::snap) {
      advance();
      snap(r.text);
    } else if (r.kind == Record::output) {
      advance();
      // As the host wrote it (on the text screen too), but no control sequences.
      pc::dos_write(terminal_text(r.text).c_str());
    } else if (r.kind == Record::host_exit) {
      // Taken before the throw, or end() would find it left over and report a departure.
      advance();
      throw pc::Exit{r.status};
    } else {
      return;
    }
  }
}

// A snapshot of the recording, under a plain name of the current directory that no file
// has yet (one already there is the player's and stays as it is).
void Player::snap(const std::string& name) {
  // A quiet replay takes no snapshots. In others a refused or failed snapshot is only reported,
  // and the replay goes on.
  if (departure_) return;
  std::string why = snapshot_name_refused(name), error;
  if (!why.empty()) {
    std::fprintf(stderr, "tavo: snap: %s: %s; not taken\n", escape(name).c_str(), why.c_str());
  } else if (!take_snapshot(name, &error, snapshot_view_)) {
    std::fprintf(stderr, "tavo: snap: %s\n", error.c_str());
  }
}

void Player::safe_point(uint64_t* ticks_due, std::deque<uint8_t>* scan_codes,
                        std::deque<pc::MouseEvent>* mouse_events) {
  // Keys typed at the view are taken out of the queue and go to pace() alone. The mouse events are
  // dropped, so the run gets only recorded input.
  std::deque<uint8_t> live;
  live.swap(*scan_codes);
  mouse_events->clear();
  ++safe_points_;
  if (!in_run()) {
    const Record* next = peek();
    if (!next ||
        (next->kind != Record::idle && next->kind != Record::cells && next->kind != Record::input))
      diverge("the run reaches a safe point where the recording has " + describe(next));
    const Record taken = *next;
    const Record* r = &taken;
    advance();
    // An input record stands for one safe point, so its ticks are added here and run_ stays empty.
    if (r->kind == Record::input) {
      scan_codes->assign(r->scan_codes.begin(), r->scan_codes.end());
      mouse_events->assign(r->mouse_events.begin(), r->mouse_events.end());
      due_ += r->ticks;
      *ticks_due = due_;
      pace(live);
      return;
    }
    // This record may cover many safe points: it is loaded once, and this call and the following
    // ones each take one step from it until it is empty.
    run_ = r->run;
  }
  due_ += run_.take();
  *ticks_due = due_;
  pace(live);
}

// A window shows the run at the recorded pace times speed_; keypad + and - (or = and -)
// double and halve it.
void Player::pace(const std::deque<uint8_t>& live_keys) {
  // Without a view, or at speed 0, nothing is waited for.
  if (!view_ || speed_ == 0) return;
  for (uint8_t code : live_keys) {
    int before = speed_;
    if ((code == scan_keypad_plus || code == scan_equals) && speed_ < 64) speed_ *= 2;
    // Halving stops at 1, because 0 would turn the pacing off.
    if ((code == scan_keypad_minus || code == scan_minus) && speed_ > 1) speed_ /= 2;
    if (speed_ != before) {
      // A new speed counts from here. Otherwise the time already shown would be measured at the
      // new speed too, and the picture would jump or stall.
      pace_view_ = view_->ticks();
      pace_due_ = due_;
    }
  }
  // Waits for the view's clock to catch up: with pace_due_ 100, due_ 160 and speed 2 it waits
  // until 30 view ticks have passed, as 30 times 2 is 60. A view already behind is not held up.
  while ((view_->ticks() - pace_view_) * uint64_t(speed_) < due_ - pace_due_)
    viewer([&] { view_->delay(1); });
}

// The function that would do the real call is not used: results and read bytes come from the
// recording, so a replay touches none of the run's files through here.
pc::FileResult Player::file(const pc::FileCall& call, const std::function<pc::FileResult()>&) {
  bool named = takes_name(call.op);
  bool sized = call.op == pc::FileOp::read || call.op == pc::FileOp::write;
  std::string target = named ? std::string(call.name) : std::to_string(call.handle);
  // names_ serves only the messages, where a bare handle would say little.
  if (!named && names_.count(call.handle)) target += " (" + names_[call.handle] + ")";
  std::string what = std::string("does the file service '") + file_op_name(call.op) + " " + target +
                     (sized ? ", " + std::to_string(call.size) + " bytes'" : "'");
  const Record r = expect(Record::file_service, what);
  const FileRecord& f = r.file;
  // The request must match before its recorded answer is given: the operation, the name or handle,
  // and for reads and writes the size.
  if (f.op != call.op || (named ? f.name != call.name : f.handle != call.handle) ||
      (sized && f.size != call.size))
    diverge("the run " + what + " where the recording has " + describe(&r) +
                (sized ? ", " + std::to_string(f.size) + " bytes" : ""),
            r.line);
  // The bytes are compared by hash, as the recording does not hold what was written.
  if (call.op == pc::FileOp::write && hash_of(call.data, call.size) != f.data_hash)
    diverge("the run writes other bytes to " + target + " than the recording", r.line);
  if (call.op == pc::FileOp::read && !f.data.empty())
    std::memcpy(call.data, f.data.data(), f.data.size());
  bool opens = named && call.op != pc::FileOp::exists && call.op != pc::FileOp::can_read_write &&
               call.op != pc::FileOp::remove;
  // A later open that gets the same handle replaces the name.
  if (opens && f.result.value >= 0) names_[f.result.value] = call.name;
  return f.result;
}

void Player::game_end(const GameEnd& g) {
  // The number comes from the games already listed, so games_ must not be null here; entries_ may
  // be.
  int number = int(games_->size()) + 1;
  // The reference keeps the returned record alive to the end of the method.
  const Record& r = expect(Record::game, "ends game " + std::to_string(number));
  const GameEnd& want = r.game_end;
  if (g.result != want.result || g.score != want.score || g.blocks != want.blocks ||
      g.seconds != want.seconds || g.board != want.board || g.level != want.level ||
      g.speed != want.speed)
    diverge("the run ends with '" + game_line(number, g) + "', the recording with '" +
            game_line(number, want) + "'");
  // The figures can agree while the screen differs, so the picture is checked on its own.
  if (screen_hash() != r.screen_hash)
    diverge("the picture at the end of game " + std::to_string(number) + " is not the recording's");
  games_->push_back(g);
  // A game's own recording (game_recording_hook) ends here, with status 0.
  if (rec_.status == 0 && !in_run() && !peek()) throw pc::Exit{0};
}

// A recording that ends with this entry is the recording of the run up to it.
void Player::entry(const EntryNote& note) {
  // Listed before the exit below, so the entry that ends a recording is in the list too.
  if (entries_) entries_->push_back(note.entry);
  if (!in_run() && !peek()) throw pc::Exit{rec_.status};
}

int Player::end(int status) {
  pc::set_journal(nullptr);
  active = nullptr;
  // The checks run from the surest reason to the least. A reported departure is not reported
  // again, and a closed view leaves records unplayed, so nothing is compared then. After that only
  // the first difference found is reported.
  if (diverged_) return replay_diverged;
  if (viewer_exit_) return status;
  std::string why;
  if (in_run() || peek()) {
    why = "the run ends (status " + std::to_string(status) + ") where the recording has " +
          (in_run() ? "a safe point" : describe(peek()));
  } else if (status != rec_.status) {
    why = "the run ends with status " + std::to_string(status) + ", the recording with " +
          std::to_string(rec_.status);
  } else if (screen_hash() != rec_.screen) {
    why = "the picture at the end is not the recording's";
  } else if (stdout_.value() != rec_.stdout_hash) {
    why = "the standard output is not the recording's";
  }
  if (why.empty()) return status;
  report(why);
  return replay_diverged;
}

}  // namespace

// A player without entries that writes its departure into the caller's string instead of stderr.
// The player keeps pointers to departure and games and a reference to rec, so all three must
// outlive it.
std::unique_ptr<Journaled> quiet_player(const Recording& rec, std::string* departure,
                                        std::vector<GameEnd>* games) {
  ReplayOptions options;
  options.departure = departure;
  return std::make_unique<Player>(rec, options, games, nullptr);
}

int replay(const Recording& recording, const ReplayOptions& options, Entry entry, const char* argv0,
           std::vector<GameEnd>* games, std::vector<EntryMade>* entries) {
  // A copy, as argv needs strings that can be changed. The pointers are taken once the list is
  // complete, because adding to it later could move the strings. Two recorded arguments give an
  // argc of 3 and four pointers, the last one null.
  std::vector<std::string> args = recording.args;
  args.insert(args.begin(), argv0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Player player(recording, options, games, entries);
  return run_machine(recording.config, &player, entry, int(args.size()), argv.data(), &player);
}

const char* speed_word(int16_t speed) {
  static const char* const words[] = {"slow", "medium", "fast"};
  // Both ends are tested, so -1 or 3 gives "?" and does not read outside the table. level_word()
  // does the same.
  return speed >= 0 && speed < 3 ? words[speed] : "?";
}

const char* level_word(int16_t level) {
  static const char* const words[] = {"beginner", "normal", "expert"};
  return level >= 0 && level < 3 ? words[level] : "?";
}

std::string entry_line(int number, const EntryMade& e) {
  std::string name = e.name;
  // Only printable ASCII is left, so a name cannot send control codes to a terminal. Bytes from
  // 0x80 up are replaced whether char is signed or not: they are then either below 0x20 or above
  // 0x7E.
  for (char& c : name)
    if (c < 0x20 || c > 0x7E) c = '?';
  char buf[160];
  // At most ten characters of the name are printed, and the board number is padded to four digits,
  // so 7 shows as 0007.
  std::snprintf(buf, sizeof buf,
                "entry %d: \"%.10s\", score %ld, blocks %d, seconds %d, board %04d, %dx%d %s %s",
                number, name.c_str(), long(e.score), e.blocks, e.seconds, e.board, e.cols, e.rows,
                speed_word(e.speed), level_word(e.level));
  return buf;
}

// Also used by Player::game_end() to set the two results side by side in its message. A result of
// 0 adds ", abandoned".
std::string game_line(int number, const GameEnd& g) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "game %d: score %ld, blocks %d, seconds %d, board %04d%s", number,
                long(g.score), g.blocks, g.seconds, g.board, g.result == 0 ? ", abandoned" : "");
  return buf;
}

}  // namespace host
