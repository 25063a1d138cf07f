// A run brought back: its recording so far replayed quietly to its end, then the run live
// on the host and recorded on from there, as one recording.
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "record/recording.h"
#include "run/numbers.h"

namespace host {
namespace {

// The numbers of a line "KEY N..." with count numbers; false for another line.
bool line_numbers(const std::string& line, char key, size_t count, uint64_t* out) {
  if (line.size() < 2 || line[0] != key || line[1] != ' ') return false;
  size_t at = 2;
  for (size_t i = 0; i < count; ++i) {
    size_t blank = line.find(' ', at);
    if ((blank == std::string::npos) != (i + 1 == count)) return false;
    if (blank == std::string::npos) blank = line.size();
    if (!parse_unsigned(std::string_view(line).substr(at, blank - at), UINT64_MAX, &out[i]))
      return false;
    at = blank + 1;
  }
  return true;
}

// The lines of a recording so far (read already, so it ends with its end and sum lines)
// before its end, split where the safe points that the recorder had not yet written begin:
// its last 'r' line and its last 'p' line, which only such safe points end a recording with.
void split_so_far(const std::string& text, std::string* written, SafePointRun* run) {
  size_t end = text.rfind('\n', text.size() - 2);  // the end line's newline before the sum
  end = text.rfind('\n', end - 1) + 1;             // where the end line begins
  *written = text.substr(0, end);
  auto last_line = [&] {
    size_t from = written->rfind('\n', written->size() - 2);
    from = from == std::string::npos ? 0 : from + 1;
    return std::pair{from, written->substr(from, written->size() - 1 - from)};
  };
  uint64_t n[3];
  auto [at, line] = last_line();
  if (line_numbers(line, 'p', 1, n)) {
    run->idle = n[0];
    written->resize(at);
    std::tie(at, line) = last_line();
  }
  if (line_numbers(line, 'r', 3, n)) {
    run->cells = n[0];
    run->cell_idle = n[1];
    run->cell_ticks = n[2];
    written->resize(at);
  }
}

class Resumer final : public Journaled {
 public:
  Resumer(const Recording& rec, pc::Host* host, std::ostream& out, EntryKeeper keeper,
          void (*live)(), std::string* departure, std::vector<GameEnd>* games)
      : host_(host),
        out_(out),
        keeper_(keeper),
        live_(live),
        departure_(departure),
        player_(quiet_player(rec, departure, games)) {}

  std::string written;
  SafePointRun run;

  uint64_t ticks() override {
    now();
    return recorder_ ? due_ + host_->ticks() - host_ticks_ : player_->ticks();
  }
  uint32_t time_of_day() override { return now().time_of_day(); }
  void pump() override { now().pump(); }
  void halt(bool for_key) override { now().halt(for_key); }
  void delay(unsigned ms) override { now().delay(ms); }
  void present() override { now().present(); }
  void write_stdout(const char* s, size_t n) override { now().write_stdout(s, n); }
  void write_console(const char* s, size_t n) override { now().write_console(s, n); }
  int console_getch() override { return now().console_getch(); }
  void ended() override {
    if (recorder_) recorder_->ended();
  }
  void safe_point(uint64_t* ticks_due, std::deque<uint8_t>* scan_codes,
                  std::deque<pc::MouseEvent>* mouse_events) override {
    now().safe_point(ticks_due, scan_codes, mouse_events);
  }
  pc::FileResult file(const pc::FileCall& call,
                      const std::function<pc::FileResult()>& run) override {
    return now().file(call, run);
  }
  void begin() override {
    pc::set_journal(this);
    active = this;
  }
  int end(int status) override {
    if (recorder_) return recorder_->end(status);
    player_->end(status);
    if (departure_->empty()) *departure_ = "the run ends before the point it was kept at";
    return replay_diverged;
  }
  void game_end(const GameEnd& game) override { now().game_end(game); }
  void snapshot(const std::string& file) override { now().snapshot(file); }
  void entry(const EntryNote& note) override { now().entry(note); }
  bool so_far(std::string* text) override { return recorder_ && recorder_->so_far(text); }
  bool wrote() override { return recorder_ && recorder_->wrote(); }

 private:
  // The player until it has given every record, then the recorder on the live host.
  Journaled& now() {
    if (!recorder_ && player_->done()) {
      due_ = player_->ticks_due();
      host_ticks_ = host_->ticks();
      recorder_ =
          continuing_recorder(host_, out_, keeper_, written, run, due_, player_->stdout_state());
      pc::set_journal(this);  // the recorder's journal calls come through here
      active = this;
      if (live_) live_();
    }
    return recorder_ ? *recorder_ : *player_;
  }

  pc::Host* host_;
  std::ostream& out_;
  EntryKeeper keeper_;
  void (*live_)();
  std::string* departure_;
  std::unique_ptr<Journaled> player_, recorder_;
  uint64_t due_ = 0, host_ticks_ = 0;  // at the change to live: the run's and the host's ticks
};

}  // namespace

int resume_run(const std::string& so_far, pc::Host* host, std::ostream& out, Entry entry,
               const char* argv0, EntryKeeper keeper, void (*live)(), std::string* error) {
  RecordingPtr rec = read_recording(so_far, error);
  if (!rec) return replay_refused;
  std::vector<std::string> args = rec->args;
  args.insert(args.begin(), argv0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<GameEnd> games;
  error->clear();
  Resumer resumer(*rec, host, out, keeper, live, error, &games);
  split_so_far(so_far, &resumer.written, &resumer.run);
  return run_machine(rec->config, &resumer, entry, int(args.size()), argv.data(), &resumer);
}

}  // namespace host
