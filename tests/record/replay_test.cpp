// Recordings: a run recorded replays to the same result from the recording alone, twice
// alike; a damaged recording is refused and a changed one departs, each with its message.
#include "record/replay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "record/program.h"
#include "record/recording.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

std::string keys;
int critical_calls;
uint16_t buttons;
bool kept_in_hold, wrote_seen;  // what a keeping host would find inside a hold, after it

void on_key(pc::Regs& r) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02x ", r.ax & 0xFF);
  keys += buf;
  r.carry = false;
}
void on_mouse(uint16_t mask) {
  buttons |= mask;
}
int on_critical(uint16_t, uint16_t, uint16_t, uint16_t) {
  ++critical_calls;
  return 3;
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes from outside all that a recording keeps: keys and the mouse until Escape, the
// time of day, a console key, a file read, a read that meets a device error; writes a
// file, draws what it saw and ends a "game".
int entry(int, char**) {
  keys.clear();
  critical_calls = 0;
  buttons = 0;
  pc::bios_set_mode(0x13);
  pc::dos_set_vector(0x15, on_key);
  pc::mouse_reset();
  pc::mouse_swap_handler(0x1F, on_mouse, nullptr, nullptr);
  pc::harderr(on_critical);
  uint32_t clock = pc::bios_ticks();
  int console = pc::dos_getch();
  while (keys.find("81 ") == std::string::npos) pc::halt_for_key();
  int16_t dx, dy;
  pc::mouse_motion(&dx, &dy);
  char got[32] = {};
  int h = pc::dos_open_read("IN.DAT");
  std::string so_far;
  kept_in_hold = host::run_so_far(&so_far);
  int n = h >= 0 ? pc::dos_read(h, got, sizeof got - 1) : -1;
  pc::dos_fail_io(1);
  int failed = h >= 0 ? pc::dos_read(h, got, 4) : 0;
  pc::dos_close(h);
  char out[128];
  int len = std::snprintf(out, sizeof out, "%s| %u %d %d,%d %x %s %d %d", keys.c_str(),
                          unsigned(clock), console, dx, dy, buttons, got, n, failed);
  h = pc::dos_create("OUT.DAT");
  pc::dos_write(h, out, unsigned(len));
  pc::dos_close(h);
  wrote_seen = host::run_wrote();
  uint8_t* screen = pc::real_ptr(0xA000, 0);
  for (int i = 0; i < len; ++i) screen[i * 7] = uint8_t(out[i]);
  pc::dos_write(out);
  pc::dos_write("\n");
  host::note_game_end({int32_t(len), 1234, 5, int16_t(dx), 42, 1, 2});
  pc::halt();
  return 7;
}

// A headless host whose console gives one key.
class Host : public host::HeadlessHost {
 public:
  Host(host::Script script, host::HeadlessOptions options)
      : HeadlessHost(std::move(script), options) {}
  int console_getch() override { return 'y'; }
};

class Replay : public testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = test::make_temp_dir("tavo-replay");
    fs::create_directories(dir_ / "replay");
    fs::current_path(dir_);
    std::ofstream("IN.DAT") << "hello";
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  // Records entry on a headless host with the script; the status, and the text in *rec
  // (or into sink, when given; its stderr in err_).
  int record(const std::string& script_text, std::string* rec, std::streambuf* sink = nullptr) {
    host::Script script;
    std::string error;
    EXPECT_TRUE(host::parse_script(script_text, &script, &error)) << error;
    host::HeadlessOptions options;
    options.clock = 1000;
    Host headless(std::move(script), options);
    headless.snapped = host::note_snapshot;
    std::ostringstream text;
    std::ostream out(sink ? sink : text.rdbuf());
    char arg0[] = "tavo", arg1[] = "/x y";
    char* argv[] = {arg0, arg1, nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = host::record_run({}, &headless, out, entry, 2, argv);
    recorded_stdout_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    if (rec) *rec = text.str();
    return status;
  }

  // Replays text from a file in the directory replay/, as `tavo --headless --replay` (or
  // shown on view, at speed).
  int replay(const std::string& text, pc::Host* view = nullptr, int speed = 1) {
    fs::current_path(dir_ / "replay");
    std::ofstream("../run.rec", std::ios::binary) << text;
    host::Options options;
    options.replay = "../run.rec";
    options.replay_speed = speed;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = host::replay_file(options, view, entry, "tavo");
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    fs::current_path(dir_);
    return status;
  }

  fs::path home_, dir_;
  std::string recorded_stdout_, out_, err_;
};

const char* const script =
    "key a\nwait 2\nmouse 3 -4\nclick left\nsnap s.png\nwait 1\nkey escape\n";

TEST_F(Replay, ARunReplaysFromItsRecordingAloneAndTwiceAlike) {
  std::string rec;
  ASSERT_EQ(record(script, &rec), 7);
  std::string written = slurp("OUT.DAT");
  EXPECT_EQ(written, "1e 9e 01 81 | 1000 121 3,-4 7 hello 5 -1") << "what the run took";
  EXPECT_EQ(critical_calls, 1);
  std::string snap = slurp("s.png");
  ASSERT_FALSE(snap.empty());
  fs::remove("IN.DAT");  // the replay reads the recording, not the files
  fs::remove("OUT.DAT");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(replay(rec), 7) << err_;
    EXPECT_EQ(err_, "");
    EXPECT_EQ(out_, recorded_stdout_ + "game 1: score 1234, blocks 5, seconds 3, board 0042\n");
    EXPECT_EQ(keys, "1e 9e 01 81 ");
    EXPECT_EQ(critical_calls, 1) << "the device error asks the handler again";
    EXPECT_EQ(slurp(dir_ / "replay" / "s.png"), snap) << "the snapshot at the same moment";
    EXPECT_FALSE(fs::exists(dir_ / "replay" / "OUT.DAT")) << "the replay writes no file";
    EXPECT_FALSE(fs::exists("OUT.DAT"));
    fs::remove(dir_ / "replay" / "s.png");
  }
}

TEST_F(Replay, AHostThatEndsTheRunEndsTheReplayThere) {
  std::string rec;
  ASSERT_EQ(record("key a\nwait 3\n", &rec), 3) << "the script ended while waiting for a key";
  EXPECT_NE(rec.find("\nx 3\n"), std::string::npos) << rec;
  EXPECT_EQ(replay(rec), 3) << err_;
  EXPECT_EQ(err_, "");
}

// A window on a clock of its own: a delay moves it, a pump passes on the keys pressed.
class View : public pc::Host {
 public:
  uint64_t ticks() override { return ms * 1193182 / 65536000; }
  uint32_t time_of_day() override { return 0; }
  void pump() override {
    for (uint8_t code : keys) pc::post_scan_code(code);
    keys.clear();
  }
  void halt(bool) override { ADD_FAILURE() << "a replay does not halt its view"; }
  void delay(unsigned n) override { ms += n; }
  uint64_t ms = 0;
  std::vector<uint8_t> keys;
};

// On a view the replay keeps the recorded pace, times the speed; keypad + doubles it and
// keypad - halves it. Keys given to the view never reach the program.
TEST_F(Replay, AViewShowsTheRunAtTheRecordedPaceTimesTheSpeed) {
  std::string rec;
  // 102 ticks: those of the script and the one of the entry's last halt.
  ASSERT_EQ(record("key a\nwait 100\nkey escape\n", &rec), 7);
  struct Case {
    int speed;
    std::vector<uint8_t> keys;  // pressed at the view when the replay begins
    uint64_t ticks;             // of the view when it ends
  };
  const Case cases[] = {
      {1, {}, 102}, {4, {}, 26}, {1, {0x4E}, 51}, {8, {0x4A, 0x4A}, 51}, {0, {}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    View view;
    view.keys = c.keys;
    view.keys.push_back(0x10);  // Q: to the view, not to the program
    EXPECT_EQ(replay(rec, &view, c.speed), 7) << err_;
    EXPECT_EQ(keys, "1e 9e 01 81 ");
    EXPECT_EQ(view.ticks(), c.ticks);
  }
}

// The text with its first `from` replaced by `to`, and the checksum made to fit again when
// resum is set.
std::string changed(const std::string& text, const std::string& from, const std::string& to,
                    bool resum) {
  std::string t = text;
  size_t at = t.find(from);
  if (at == std::string::npos) return "(no " + from + ")";
  t.replace(at, from.size(), to);
  if (resum) {
    size_t sum = t.rfind("sum ");
    t = t.substr(0, sum) + "sum " + host::hex64(host::hash_of(t.data(), sum)) + "\n";
  }
  return t;
}

// A snapshot's name comes from the recording: the replay writes it only as a plain name of
// the current directory, and never over a file that is there.
TEST_F(Replay, SnapshotsStayInTheDirectoryAndReplaceNoFile) {
  std::string rec;
  ASSERT_EQ(record(script, &rec), 7);
  std::ofstream(dir_ / "replay" / "s.png") << "mine";
  EXPECT_EQ(replay(rec), 7) << err_;
  EXPECT_EQ(slurp(dir_ / "replay" / "s.png"), "mine");
  EXPECT_NE(err_.find("snap: s.png exists or cannot be made; not replaced"), std::string::npos)
      << err_;
  fs::remove(dir_ / "replay" / "s.png");

  const fs::path outside = dir_ / "outside.png";
  // Up, absolute, and from the root of the drive (relative on Windows).
  const fs::path from_root = outside.root_directory() / outside.relative_path();
  for (const std::string& name :
       {std::string("../outside.png"), outside.generic_string(), from_root.generic_string()}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(replay(changed(rec, "\ns s.png", "\ns " + name, true)), 7) << err_;
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_NE(err_.find("not a plain name"), std::string::npos) << err_;
  }
}

TEST_F(Replay, ADamagedOrChangedRecordingIsRefusedOrDeparts) {
  std::string rec;
  ASSERT_EQ(record(script, &rec), 7);
  std::string g = rec.substr(rec.find("\ng ") + 1);
  g = g.substr(0, g.find('\n'));
  std::string end = rec.substr(rec.find("\nend ") + 1);
  end = end.substr(0, end.find('\n'));
  struct Case {
    const char* what;
    std::string text;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", 66, "not a recording"},
      {"not a recording", "hello\n", 66, "not a recording"},
      {"another format", changed(rec, "tavo-recording 2", "tavo-recording 3", false), 66,
       "format version 3; this program replays version 2"},
      {"cut at a line", rec.substr(0, rec.find("\nf ") + 1), 66, "truncated: it has no end"},
      {"cut in a line", rec.substr(0, rec.size() - 3), 66, "truncated: its last line is cut"},
      {"a byte changed", changed(rec, "k1e", "k1f", false), 66, "damaged: its checksum"},
      {"a bad record", changed(rec, "\nargs", "\nargs\nz 1", true), 66,
       "damaged: line 11: unknown record"},
      {"a bad place", changed(rec, "\nargs", "\nargs\ni 0 a1,2", true), 66,
       "damaged: line 11: bad input 'a1,2'"},
      {"a place with a bad button", changed(rec, "\nargs", "\nargs\ni 0 a1,2,01", true), 66,
       "damaged: line 11: bad input 'a1,2,01'"},
      {"a bad file record", changed(rec, " 5 68656c6c6f", " 5 68656c6c", true), 66,
       "damaged: line"},
      {"other rules", changed(rec, "\nrules 1\n", "\nrules 2\n", true), 66,
       "needs the game's rules version 2; this program plays by version 1"},
      {"no rules", changed(rec, "\nrules 1\n", "\nrules one\n", true), 66,
       "damaged: line 2: expected 'rules VERSION'"},
      {"the first format",
       changed(changed(rec, "tavo-recording 2", "tavo-recording 1", false), "\nrules 1\n",
               "\nprogram 2.0\n", true),
       66, "the recording was made by tavo 2.0; this program replays tavo 3.0's"},
      {"an unknown card", changed(rec, "\ncard svga", "\ncard vga2", true), 66,
       "a card this program does not have: vga2"},
      {"another svga card",
       changed(rec, "svga " + host::hex64(host::card_hash(pc::card_profile(pc::Card::svga))),
               "svga 0123456789abcdef", true),
       66, "the recording's card svga is not this program's svga"},
      {"a changed key", changed(rec, "k1e", "k1f", true), 65, "(OUT.DAT) than the recording"},
      {"a changed file", changed(rec, "68656c6c6f", "68656c6c70", true), 65, "other bytes"},
      {"a changed game", changed(rec, g, g.substr(0, g.size() - 1) + "0", true), 65,
       "the picture at the end of game 1 is not the recording's"},
      {"a changed score", changed(rec, " 1234 ", " 1235 ", true), 65,
       "the run ends with 'game 1: score 1234"},
      {"a changed end", changed(rec, end, "end 8" + end.substr(5), true), 65,
       "the run ends with status 7, the recording with 8"},
      {"a safe point more", changed(rec, "\nf open-read", "\np 1\nf open-read", true), 65,
       "the run does the file service 'open-read IN.DAT' where the recording has a safe point"},
      {"a safe point less", changed(rec, "\nr 1 0 1\nend", "\nend", true), 65,
       "the run reaches a safe point where the recording has the end of the run"},
      {"no console key", changed(rec, "\nc 121", "", true), 65,
       "the run reads a console key where the recording has a safe point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(replay(c.text), c.status) << err_;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    if (c.status == 65) {
      EXPECT_NE(err_.find("at safe point "), std::string::npos) << err_;
    }
    EXPECT_FALSE(fs::exists(dir_ / "replay" / "OUT.DAT"));
  }
}

// A recording has one spelling: each other spelling of a run, or of a line in it, is
// refused with its line and why, control characters shown escaped.
TEST_F(Replay, ARunSpeltOtherwiseIsRefusedWithItsLine) {
  std::string rec;
  ASSERT_EQ(record(script, &rec), 7);
  std::string crlf;
  for (char c : rec) crlf += c == '\n' ? "\r\n" : std::string(1, c);
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {crlf, "line 1: it ends with a carriage return (\\r)"},
      {changed(rec, "\nc 121\n", "\nc 0121\n", true), "line 12: bad 'c' record"},
      {changed(rec, "\nc 121\n", "\nc +121\n", true), "line 12: bad 'c' record"},
      {changed(rec, "\nc 121\n", "\nc 121 \n", true), "line 12: it ends with a blank"},
      {changed(rec, "\nc 121\n", "\nc  121\n", true), "line 12: it has two blanks in a row"},
      {changed(rec, "\nc 121\n", "\n c 121\n", true), "line 12: it begins with a blank"},
      {changed(rec, "\nc 121\n", "\nc\t121\n", true), "line 12: it has a tab (\\t)"},
      {changed(rec, "\nc 121\n", "\nc 121\x7f\n", true), "line 12: it has the byte \\x7f"},
      {changed(rec, "\nc 121\n", "\n\nc 121\n", true), "line 12: it is empty"},
      {changed(rec, "\nclock ", "\nmouse 1\nclock ", true), "line 9: the header has 'mouse' twice"},
      {changed(rec, "\nclock ", "\ncolour 1\nclock ", true),
       "line 9: expected 'clock', not 'colour'"},
      {changed(rec, "\nmouse 1\n", "\nclock 1000\nmouse 1\n", true),
       "line 5: expected 'mouse' before 'clock'"},
      {changed(rec, "\nt 1000\n", "\nt 1000\ndos 5.00\n", true),
       "line 12: the header has 'dos' twice"},
      {changed(rec, "\ndos 5.00\n", "\ndos 05.00\n", true), "line 4: expected 'dos M.mm'"},
      {changed(rec, "\nargs /x", "\nargs \\x2fx", true), "line 10: expected 'args ARG...'"},
      {changed(rec, " k1e ", " k1E ", true), "line 13: bad input 'k1E'"},
      {changed(rec, " k1e ", " k01e ", true), "line 13: bad input 'k01e'"},
      {changed(rec, " m3,-4 ", " m03,-4 ", true), "line 16: bad input 'm03,-4'"},
      {changed(rec, " m3,-4 ", " m-0,-4 ", true), "line 16: bad input 'm-0,-4'"},
      {changed(rec, " m3,-4 ", " m3,-4 k1e ", true), "line 16: bad input 'k1e'"},
      {changed(rec, " 4 -1! -", " 4 -01! -", true), "line 20: bad 'f read' record"},
      {changed(rec, " d3bf20ee0bfe978e", " D3BF20EE0BFE978E", true),
       "line 23: bad 'f write' record"},
      {changed(rec, "\nr 1 0 1\ns ", "\nr 1 0 1\nr 1 0 1\ns ", true),
       "line 15: its safe points belong to the run of line 14"},
      {changed(rec, "\nr 1 0 1\ns ", "\np 1\nr 1 0 1\ns ", true),
       "line 15: its safe points belong to the run of line 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(replay(c.text), 66);
    EXPECT_NE(err_.find(std::string("the recording is damaged: ") + c.message), std::string::npos)
        << err_;
    for (char ch : err_) EXPECT_TRUE(ch == '\n' || ch >= 0x20) << int(ch) << " in " << err_;
    EXPECT_FALSE(fs::exists(dir_ / "replay" / "OUT.DAT"));
  }
}

// The first format named the program where the rules version is now; 3.0's rules are
// version 1.
TEST_F(Replay, ARecordingOfTheFirstFormatByTavo30Replays) {
  std::string rec;
  ASSERT_EQ(record(script, &rec), 7);
  std::string first = changed(changed(rec, "tavo-recording 2", "tavo-recording 1", false),
                              "\nrules 1\n", "\nprogram 3.0\n", true);
  EXPECT_EQ(replay(first), 7) << err_;
  EXPECT_EQ(err_, "");
}

// A window closed while the program waits on the text screen: the host writes the newline
// of QUIT through DOS and ends the run there, in the recorded run and in its replay alike.
class Closed : public pc::Host {
 public:
  uint64_t ticks() override { return halts_; }
  uint32_t time_of_day() override { return 0; }
  void pump() override {
    if (halts_ == 3) {
      pc::dos_write("\n");
      pc::dos_exit(0);
    }
  }
  void halt(bool) override { ++halts_; }
  void delay(unsigned) override {}

 private:
  uint64_t halts_ = 0;
};

int prompt(int, char**) {
  pc::dos_write("Enter mode number to use: ");
  for (;;) pc::halt_for_key();
}

TEST_F(Replay, TextTheHostWroteIsOnTheReplayedScreenToo) {
  Closed window;
  std::ostringstream out;
  char arg0[] = "tavo";
  char* argv[] = {arg0, nullptr};
  testing::internal::CaptureStdout();
  ASSERT_EQ(host::record_run({}, &window, out, prompt, 1, argv), 0);
  std::string recorded = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.str().find("\no \\x0a\nx 0\n"), std::string::npos) << out.str();
  std::string error;
  host::RecordingPtr rec = host::read_recording(out.str(), &error);
  ASSERT_TRUE(rec) << error;
  std::vector<host::GameEnd> games;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int status = host::replay(*rec, {}, prompt, "tavo", &games);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), recorded);
  err_ = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << err_;
  EXPECT_EQ(err_, "");
}

// Recordings that players share may be made to harm: each is refused before it runs, with
// the line that passes a bound, or its harm is left out with a message.
TEST_F(Replay, ACraftedRecordingIsRefusedOrBounded) {
  std::string rec;
  ASSERT_EQ(record(script, &rec), 7);
  auto before_end = [&](const std::string& lines) {
    return changed(rec, "\nend ", "\n" + lines + "end ", true);
  };
  std::string snaps;
  for (int i = 0; i < 257; ++i) snaps += "s x.png\n";
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } refused[] = {
      {"endless idle", before_end("p 18446744073709551615\n"), "67108864 safe points"},
      {"endless cells", before_end("r 18446744073709551615 0 1\n"), "16777216 ticks"},
      {"idle cells", before_end("r 1 18446744073709551615 1\n"), "67108864 safe points"},
      {"huge ticks", before_end("r 40 0 4294967295\n"), "16777216 ticks"},
      {"ticks summed", before_end("i 4294967295 k1e\ni 4294967295 k9e\n"), "16777216 ticks"},
      {"many snapshots", before_end(snaps), "more than 256 snapshots"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(replay(c.text), 66);
    EXPECT_NE(err_.find("refused: line "), std::string::npos) << err_;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
  // A real run of more is let in by a higher bound.
  std::string error;
  host::ReplayBounds more;
  more.ticks = uint64_t(1) << 40;
  EXPECT_TRUE(host::read_recording(before_end("r 40 0 4294967295\n"), &error, more)) << error;
  more.ticks = uint64_t(1) << 63;  // its safe points' bound past 64 bits
  EXPECT_TRUE(host::read_recording(before_end("r 40 0 4294967295\n"), &error, more)) << error;

  // Snapshot names that would leave the directory, be read otherwise on another host, or
  // hit a file the program uses.
  std::ofstream(dir_ / "replay" / "TAVO1316.SCO") << "scores";
  for (const char* name :
       {"sub/x.png", "\xc0\xae\xc0\xae\xc0\xafup.png", "TAVO1316.SCO", "TAVO1316.SCO.lck",
        "con.png", "COM1.png", ".x.png", "-x.png", "x.PNG", "x.png.lck", "a\x1b]0;t\x07.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(replay(changed(rec, "\ns s.png", "\ns " + host::escape(name), true)), 7) << err_;
    EXPECT_NE(err_.find("not taken"), std::string::npos) << err_;
    EXPECT_EQ(err_.find('\x1b'), std::string::npos) << "escaped on the terminal";
    EXPECT_EQ(slurp(dir_ / "replay" / "TAVO1316.SCO"), "scores");
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 5u) << "the recorded run's IN.DAT, OUT.DAT, s.png, run.rec, TAVO1316.SCO";
  }
  // Host text reaches the terminal without its control sequences.
  replay(
      changed(rec, "\ns s.png", "\ns s.png\no " + host::escape("\x1b]52;c;aGk=\x07\x1b[2J"), true));
  EXPECT_EQ(out_.find('\x1b'), std::string::npos) << out_;
  EXPECT_NE(out_.find("\\x1b]52;c;aGk=\\x07\\x1b[2J"), std::string::npos) << out_;
}

// A stream that takes the first n bytes and then fails, as a full disk does.
class FullAfter : public std::streambuf {
 public:
  explicit FullAfter(size_t n) : room_(n) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    if (room_ == 0) return traits_type::eof();
    --room_;
    return c;
  }

 private:
  size_t room_;
};

TEST_F(Replay, ARecordingWrittenInPartIsNoSuccess) {
  std::string rec;
  ASSERT_EQ(record(script, &rec), 7);
  for (size_t room : {size_t(0), size_t(100), rec.size() - 1, rec.size()}) {
    SCOPED_TRACE(room);
    FullAfter full(room);
    int status = record(script, nullptr, &full);
    bool whole = room == rec.size();
    EXPECT_EQ(status, whole ? 7 : 74);
    EXPECT_EQ(err_.find("the recording could not be written") == std::string::npos, whole) << err_;
  }
}

// The file is read up to a bound, so that no file (or device) is taken whole into memory.
TEST_F(Replay, ARecordingTooLargeIsRefusedUnread) {
  std::string rec;
  ASSERT_EQ(record(script, &rec), 7);
  fs::current_path(dir_ / "replay");
  host::Options options;
  options.replay = "../big.rec";
  for (size_t size : {host::recording_max_bytes, host::recording_max_bytes + 1}) {
    SCOPED_TRACE(size);
    std::ofstream(options.replay, std::ios::binary) << rec;
    fs::resize_file(options.replay, size);  // the text, then zero bytes
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::replay_file(options, nullptr, entry, "tavo"), 66);
    testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    const char* why = size > host::recording_max_bytes ? "larger than 16 MB" : "truncated";
    EXPECT_NE(err_.find(why), std::string::npos) << err_;
  }
  fs::current_path(dir_);
}

// A host that keeps the run so far at each halt, as the page does every few seconds.
class KeepingHost : public Host {
 public:
  using Host::Host;
  void halt(bool for_key) override {
    Host::halt(for_key);
    kept_whole = host::run_so_far(&kept) || kept_whole;
  }
  bool kept_whole = false;
  std::string kept;
};

void keep_nothing(const host::EntryNote&, const std::string&) {}
int lives;

TEST_F(Replay, AKeptRunComesBackWhereItWasKeptAndGoesOnAsOneRecording) {
  host::Script first, second;
  std::string error;
  ASSERT_TRUE(host::parse_script("key a\nwait 2\n", &first, &error));
  ASSERT_TRUE(host::parse_script("mouse 3 -4\nclick left\nwait 1\nkey escape\n", &second, &error));
  host::HeadlessOptions options;
  options.clock = 1000;
  char arg0[] = "tavo", arg1[] = "/x y";
  char* argv[] = {arg0, arg1, nullptr};
  // The first page keeps the run after the key a, then goes while the run waits for more.
  KeepingHost gone(std::move(first), options);
  std::ostringstream discard;
  testing::internal::CaptureStdout();
  ASSERT_EQ(host::record_run({}, &gone, discard, entry, 2, argv, keep_nothing), 3);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(gone.kept_whole);
  EXPECT_EQ(keys, "1e 9e ");
  fs::remove("OUT.DAT");

  // The next page brings it back and goes on with the rest: the run takes what it took
  // before from the recording, the rest from the page, as the whole run did.
  Host next(std::move(second), options);
  std::ostringstream out;
  lives = 0;
  testing::internal::CaptureStdout();
  int status = host::resume_run(
      gone.kept, &next, out, entry, "tavo", keep_nothing, [] { ++lives; }, &error);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 7) << error;
  EXPECT_EQ(lives, 1);
  EXPECT_EQ(slurp("OUT.DAT"), "1e 9e 01 81 | 1000 121 3,-4 7 hello 5 -1");
  EXPECT_FALSE(kept_in_hold) << "no point is kept while a file is open";
  EXPECT_TRUE(wrote_seen) << "the close of a written file is told";
  const std::string whole = out.str();
  const std::string before = gone.kept.substr(0, gone.kept.rfind("end 0 "));
  EXPECT_EQ(whole.substr(0, before.size() - 20), before.substr(0, before.size() - 20));
  fs::remove("OUT.DAT");
  EXPECT_EQ(replay(whole), 7) << err_;
  EXPECT_NE(out_.find("game 1: score 1234, blocks 5, seconds 3, board 0042\n"), std::string::npos)
      << out_;
  EXPECT_FALSE(fs::exists("OUT.DAT"));

  // A kept run that is damaged, or that the program no longer replays, never goes live.
  struct Case {
    std::string kept;
    host::Entry entry;
    int status;
    const char* says;
  };
  std::string damaged = gone.kept;
  damaged[damaged.size() / 2] ^= 1;
  const Case cases[] = {
      {damaged, entry, host::replay_refused, "checksum"},
      {gone.kept, [](int, char**) { return pc::dos_getch(); }, host::replay_diverged, "departs"},
      {gone.kept, [](int, char**) { return int(pc::bios_ticks() & 0); }, host::replay_diverged,
       "the run ends"}};
  for (const Case& c : cases) {
    host::Script none;
    Host page(std::move(none), options);
    std::ostringstream lost;
    lives = 0;
    EXPECT_EQ(host::resume_run(
                  c.kept, &page, lost, c.entry, "tavo", keep_nothing, [] { ++lives; }, &error),
              c.status);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(lost.str(), "");
  }
  EXPECT_FALSE(fs::exists("OUT.DAT"));
}

}  // namespace
