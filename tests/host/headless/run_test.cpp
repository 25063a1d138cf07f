// Whole headless runs: snapshots, key delivery, how a run ends, and the host options.
#include "host/headless/run.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "run/options.h"
#include "support/files.h"

namespace {

// The codes on_key received, each as two hex digits and a space. They are globals because the
// handler and the entry functions are plain functions with no context argument; picture_entry
// resets them.
std::string seen;
bool done;

// Handler for interrupt 15h with the scan code in AL. It runs for releases as well as presses, so
// "key x" adds "2D AD ". By the BIOS convention for the keyboard intercept, a clear carry tells
// the caller to drop the code.
void on_key(pc::Regs& r) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X ", r.ax & 0xFF);
  seen += buf;
  if ((r.ax & 0xFF) == 0x01) done = true;  // escape
  r.carry = false;
}

// Mode 13h with colour 1 on the left half and colour 2 on the right; pixel (0, 0) is
// colour 3. Colour 1 becomes blue after the first key.
int picture_entry(int, char**) {
  // Several runs share one process. A done left true by an earlier run would skip the loop, and
  // the program would end without waiting for a key.
  seen.clear();
  done = false;
  pc::bios_set_mode(0x13);
  uint8_t* screen = pc::real_ptr(0xA000, 0);
  for (int i = 0; i < 64000; ++i) screen[i] = uint8_t(i % 320 < 160 ? 1 : 2);
  screen[0] = 3;
  // Red, green and blue for colours 1, 2 and 3, each from 0 to 63. The write to port 3C8h picks
  // the first colour, and the DAC moves to the next after three bytes, so nine writes fill all
  // three.
  const uint8_t dac[] = {63, 0, 0, 0, 32, 0, 1, 17, 62};
  pc::outp(0x3C8, 1);
  for (uint8_t v : dac) pc::outp(0x3C9, v);
  pc::dos_set_vector(0x15, on_key);
  bool recoloured = false;
  while (!done) {
    pc::halt_for_key();
    // The colour changes only when the program runs again after the halt that brought the key, so
    // a snapshot taken during that halt still shows the old one.
    if (!seen.empty() && !recoloured) {
      const uint8_t blue[] = {0, 0, 63};
      pc::outp(0x3C8, 1);
      for (uint8_t v : blue) pc::outp(0x3C9, v);
      recoloured = true;
    }
  }
  // Differs from 3, 4 and 64, the statuses the tests expect when the host ends a run, so 5 shows
  // that the program returned by itself.
  return 5;
}

int halting_entry(int, char**) {
  // Never returns and never waits for a key, so the end of the script doesn't end it: a run that
  // gets here needs --max-ticks.
  for (;;) pc::halt();
}

int text_entry(int argc, char** argv) {
  pc::dos_write("Hello\n");
  return halting_entry(argc, argv);
}

struct Run : ::testing::Test {
  // Runs entry on the script; stderr is kept in err.
  int run(const std::string& script, host::Entry entry, std::vector<std::string> args = {}) {
    std::string path = dir + "/test.script";
    std::ofstream(path) << script;
    // Put in front of the test's own options, so a case that passes another --script has it parsed
    // after this one, and the later one counts.
    args.insert(args.begin(), {"tavo", "--headless", "--script=" + path});
    std::vector<char*> argv;
    // argv points into the strings of args, which must not grow or change from here until the run
    // is over.
    for (std::string& a : args) argv.push_back(a.data());
    host::Options options;
    std::vector<char*> rest;
    std::string error;
    // EXPECT and not ASSERT: the fatal checks return without a value, which a function returning
    // int doesn't allow.
    EXPECT_TRUE(host::parse_options(int(argv.size()), argv.data(), &options, &rest, &error))
        << error;
    testing::internal::CaptureStderr();
    int status = host::run_headless(options, entry, int(rest.size()), rest.data());
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  // Declared before dir, whose initializer reads it; members are initialized in the order of
  // declaration.
  test::TempDir scratch{"tavo-run", true};  // the current directory: where snapshots go
  std::string dir = scratch.path().string(), err;
};

struct Rgb {
  uint8_t r, g, b;
  // Needed by EXPECT_EQ and by the pixel count in the text mode test.
  bool operator==(const Rgb&) const = default;
};

bool read_png(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  png_image image{};
  // libpng's simplified interface refuses an image whose version isn't set, and expects the other
  // fields to be zero.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Makes libpng convert to three bytes a pixel whatever the file holds. It has to come before
  // PNG_IMAGE_SIZE, which is worked out from the format.
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  *w = int(image.width);
  *h = int(image.height);
  // A row stride of 0 means rows without padding, as pixel() assumes.
  return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

// The caller keeps x and y inside the picture, as nothing is checked here. In a 320 x 200 picture
// (319, 199) is pixel 63999, at byte 191997, the last three of 192000.
Rgb pixel(const std::vector<uint8_t>& rgb, int w, int x, int y) {
  const uint8_t* p = &rgb[size_t(y * w + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST_F(Run, SnapshotsShowTheScreenThroughTheDacBeforeKeysAreActedOn) {
  std::string a = "a.png", b = "b.png", b2 = "b2.png";
  // No wait stands between "key x" and the second snapshot, so the program hasn't run in between
  // and b.png is still red. "wait 1" lets it run and set blue before b2.png.
  EXPECT_EQ(run("snap " + a + "\nkey x\nsnap " + b + "\nwait 1\nsnap " + b2 + "\nkey escape\n",
                picture_entry),
            5);
  EXPECT_EQ(seen, "2D AD 01 81 ");
  int w, h;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png(a, &w, &h, &rgb));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  // Six bits become eight as v << 2 | v >> 4, so 63 gives 252 | 3 = 255 and full intensity stays
  // full.
  EXPECT_EQ(pixel(rgb, w, 10, 10), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(rgb, w, 319, 199), (Rgb{0, 130, 0}));  // 32 -> 128 | 2
  EXPECT_EQ(pixel(rgb, w, 0, 0), (Rgb{4, 69, 251}));     // 1, 17, 62 widened
  ASSERT_TRUE(read_png(b, &w, &h, &rgb));
  EXPECT_EQ(pixel(rgb, w, 10, 10), (Rgb{255, 0, 0})) << "same safe point as the key";
  ASSERT_TRUE(read_png(b2, &w, &h, &rgb));
  EXPECT_EQ(pixel(rgb, w, 10, 10), (Rgb{0, 0, 255})) << "a tick later";
}

// In a text mode a snapshot is the text screen: 80 x 25 cells of 8 x 14 pixels, the
// cursor lit, in the text colours.
TEST_F(Run, SnapInTextModeShowsTheTextScreen) {
  std::string a = "t.png";
  // text_entry never returns, so the tick limit ends the run, with status 4; the snapshot has been
  // written by then.
  EXPECT_EQ(run("snap " + a, text_entry, {"--max-ticks=2"}), 4);
  int w, h;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_png(a, &w, &h, &rgb)) << err;
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 350);
  // Counts the lit pixels of the top left cell. A lower bound is enough to show a letter without
  // fixing the exact shape of the font.
  int grey = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 8; ++x) grey += pixel(rgb, w, x, y) == Rgb{0xAA, 0xAA, 0xAA};
  EXPECT_GT(grey, 10) << "the H";
  EXPECT_EQ(pixel(rgb, w, 3, 14 + 12), (Rgb{0xAA, 0xAA, 0xAA})) << "the cursor under row 1";
  EXPECT_EQ(pixel(rgb, w, 3, 14 + 11), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(rgb, w, 639, 349), (Rgb{0, 0, 0}));
}

TEST_F(Run, EndsWithStatus3WhenTheScriptEndsWhileWaitingForAKey) {
  // Without an escape done stays false, so picture_entry halts for a key again when no command is
  // left to bring one.
  EXPECT_EQ(run("key a\nwait 10\n", picture_entry), 3);
  EXPECT_EQ(seen, "1E 9E ");
  EXPECT_EQ(err, "tavo: script ended while waiting for a key\n");
}

TEST_F(Run, BadCommandStopsTheRunWithItsLine) {
  EXPECT_EQ(run("key a\n# fine\nkey nokey\n", picture_entry), 64);
  EXPECT_NE(err.find("line 3: key: unknown key 'nokey'"), std::string::npos) << err;
}

TEST_F(Run, MaxTicksEndsARunThatGoesOnWithStatus4) {
  EXPECT_EQ(run("", halting_entry, {"--max-ticks=100"}), 4);
  EXPECT_NE(err.find("100 ticks"), std::string::npos) << err;
}

// Scripts are shared as recordings are: what one names and how large it is are bounded,
// and it writes nothing outside the current directory nor over a file.
TEST_F(Run, ACraftedScriptIsRefusedWithItsLine) {
  std::string snaps, keys;
  // One snapshot more than the 256 allowed, so the last line is the one refused.
  for (int i = 0; i < 257; ++i) snaps += "snap s" + std::to_string(i) + ".png\n";
  for (size_t n = 0; n <= host::script_max_commands; n += 16) keys += "key a b c d e f g h\n";
  const struct {
    std::string script;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"wait 1\nsnap ../victim.txt\n", {}, "line 2: snap: ../victim.txt: not a plain name"},
      {"snap sub/x.png\n", {}, "not a plain name"},
      {"snap TAVO1316.SCO\n", {}, "not a name ending in .png"},
      {"snap .x.png\n", {}, "begins with '.'"},
      {"snap nul.png\n", {}, "a device name"},
      {"snap \xc0\xae\xc0\xae\xc0\xafup.png\n", {}, "snap: \\xc0\\xae"},
      {snaps, {}, "line 257: snap: more than 256 snapshots"},
      {keys, {}, "line 65537: more than 1048576 commands"},
      {"", {"--script=."}, ". is a folder, not a script"},
      {"", {"--script=/dev/zero"}, "/dev/zero: not a script: it is larger than 16 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run(c.script, halting_entry, c.args), 64);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // s0.png is the first, valid command of the script with 257 snapshots. That it is absent shows
  // the whole script is checked before its first command runs.
  EXPECT_FALSE(std::ifstream("s0.png")) << "nothing of a refused script is run";

  std::ofstream("mine.png") << "mine";
  // The script itself is valid here and the clash shows only when the snapshot is taken: it is
  // reported, and the run goes on to its tick limit, hence 4 and not 64.
  EXPECT_EQ(run("snap mine.png\n", text_entry, {"--max-ticks=2"}), 4);
  EXPECT_NE(err.find("line 1: snap: mine.png exists or cannot be made; not replaced"),
            std::string::npos)
      << err;
  std::string kept;
  std::getline(std::ifstream("mine.png"), kept);
  EXPECT_EQ(kept, "mine");
}

TEST(Options, HostOptionsAreTakenAndTheRestPassedOn) {
  // Host options and the program's own arguments are mixed on purpose: those without a double dash
  // must come out in rest, in their order and after the program name.
  std::vector<std::string> args = {"tavo",
                                   "/V",
                                   "--headless",
                                   "--clock=65536",
                                   "--card=novga",
                                   "-x",
                                   "--dos-version=3.3",
                                   "--no-mouse",
                                   "--no-kbd-intercept",
                                   "--fail-alloc=7",
                                   "--max-ticks=9",
                                   "--scale=3",
                                   "--fullscreen",
                                   "--console=keyboard",
                                   "--version",
                                   "--data-dir=some/where",
                                   "/M2"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  host::Options o;
  std::vector<char*> rest;
  std::string error;
  ASSERT_TRUE(host::parse_options(int(argv.size()), argv.data(), &o, &rest, &error)) << error;
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_STREQ(rest[0], "tavo");
  EXPECT_STREQ(rest[1], "/V");
  EXPECT_STREQ(rest[2], "-x");
  EXPECT_STREQ(rest[3], "/M2");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.headless_options.clock, 65536u);
  EXPECT_EQ(o.headless_options.max_ticks, 9u);
  EXPECT_FALSE(o.config.card.vga);
  EXPECT_EQ(o.config.dos_major, 3);
  // DOS counts the minor version in hundredths, so 3.3 means 3.30 and the minor number is 30, not
  // 3.
  EXPECT_EQ(o.config.dos_minor, 30);
  EXPECT_FALSE(o.config.mouse);
  EXPECT_FALSE(o.config.kbd_intercept);
  EXPECT_EQ(o.config.fail_alloc, 7);
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.config.keyboard_console);
  EXPECT_TRUE(o.version);
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.data_dir, "some/where");

  host::Options plain;
  ASSERT_TRUE(host::parse_options(1, argv.data(), &plain, &rest, &error));
  // data_dir has three states: absent for no option, empty for a bare --data-dir, and otherwise
  // the path given.
  EXPECT_FALSE(plain.data_dir) << "the current directory without --data-dir";
  std::string bare = "--data-dir";
  char* with_default[] = {argv[0], bare.data()};
  ASSERT_TRUE(host::parse_options(2, with_default, &plain, &rest, &error)) << error;
  EXPECT_EQ(plain.data_dir, "") << "the default directory";
}

// Parses "tavo" and args into *o.
bool parse(std::vector<std::string> args, host::Options* o, std::string* error) {
  // args is a copy, so adding the program name leaves the caller's list alone. Arguments meant for
  // the program are dropped on return.
  args.insert(args.begin(), "tavo");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::vector<char*> rest;
  return host::parse_options(int(argv.size()), argv.data(), o, &rest, error);
}

TEST(Options, ConsoleInputIsTheHostsOwnUnlessChosen) {
  // The window host defaults to the keyboard and the headless one to standard input; --console
  // overrides either default.
  const struct {
    std::vector<std::string> args;
    bool keyboard;
  } cases[] = {{{}, true},
               {{"--headless"}, false},
               {{"--console=stdin"}, false},
               {{"--headless", "--console=keyboard"}, true}};
  for (const auto& c : cases) {
    host::Options o;
    std::string error;
    ASSERT_TRUE(parse(c.args, &o, &error)) << error;
    EXPECT_EQ(o.config.keyboard_console, c.keyboard) << c.args.size();
  }
}

TEST(Options, RecordsServerIsAnHttpAddress) {
  // A loopback address with a port, a name with a path, and a bracketed IPv6 address; each is
  // stored exactly as given.
  for (const char* url :
       {"http://127.0.0.1:8066", "https://records.example.org/tavo/", "http://[::1]:80"}) {
    host::Options o;
    std::string error;
    ASSERT_TRUE(parse({std::string("--records-server=") + url}, &o, &error)) << error;
    EXPECT_EQ(o.records_server, url);
  }
}

TEST(Options, UnknownAndBadOptionsAreRefused) {
  // Covers near misses of real names, values out of range or malformed, values given to flags, and
  // values left out. "--data-dir=" is refused although a bare --data-dir is accepted.
  for (const char* bad : {"--fullscreen-ish",
                          "--card=ega",
                          "--clock=1573040",
                          "--clock=-1",
                          "--dos-version=5",
                          "--dos-version=3.300",
                          "--max-ticks=",
                          "--headless=1",
                          "--script=",
                          "--",
                          "--scale=0",
                          "--scale=x",
                          "--scale=65",
                          "--scale",
                          "--fullscreen=1",
                          "--help=1",
                          "--console=tty",
                          "--console",
                          "--data-dir=",
                          "--records-server=",
                          "--records-server=ftp://x",
                          "--records-server=http://",
                          "--records-server=http://a b",
                          "--records-server=http://x?y"}) {
    host::Options o;
    std::string error;
    EXPECT_FALSE(parse({bad}, &o, &error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

}  // namespace
