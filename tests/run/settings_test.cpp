/*
 * Checks how settings get from a file, together with the command line, into the options of a run,
 * and back to disk. Files are loaded or parsed into Settings and compared with the expected values
 * and the number of problems; a damaged or unfit file must leave the defaults, while a bad value
 * costs only itself. Saving is checked by loading again and by what is left in the directory.
 * Tests that use relative file names make a test::Machine first, for a directory of their own.
 */
#include "run/settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "run/data_dir.h"
#include "run/options.h"
#include "run/paths.h"
#include "support/files.h"
#include "support/machine.h"

namespace {

namespace fs = std::filesystem;

// What a load must give: good is what load_settings returns, problems how many messages it adds. A
// mode_w or window_w of 0 means that the file set none.
struct Expect {
  bool good;
  int problems;
  bool fullscreen;
  host::View view;
  bool pause;
  int mode_w, window_w;
};

TEST(Settings, FilesOfEveryKindGiveTheirValuesOrTheDefaults) {
  struct Case {
    const char* name;
    const char* text;  // null: no file
    Expect want;
  };
  const host::View normal = host::View::normal, deutan = host::View::deuteranopia;
  // Two kinds of trouble differ. An unknown key or a bad value is reported and the load still
  // succeeds: in "bad values" fullscreen, mode, view and both names make five problems, and
  // pause-when-away = no is still taken. A line without a key, or binary bytes, damage the whole
  // file: one problem, a false result, and the view read before it is dropped.
  const Case cases[] = {
      {"missing", nullptr, {true, 0, false, normal, true, 0, 0}},
      {"empty", "", {true, 0, false, normal, true, 0, 0}},
      {"whole",
       "window-size = 960x720\nwindow-position = 10,-20\nfullscreen = yes\npointer = direct\n"
       "view = deuteranopia\nview-snapshots = yes\npause-when-away = no\nmode = 1024x768\n",
       {true, 0, true, deutan, false, 1024, 960}},
      {"partial, with comments and spaces",
       "# mine\n\n  view=deuteranopia  \r\n",
       {true, 0, false, deutan, true, 0, 0}},
      {"unknown keys",
       "colour = blue\nview = deuteranopia\n",
       {true, 1, false, deutan, true, 0, 0}},
      {"bad values",
       "fullscreen = maybe\nmode = 640x\nview = purple\npause-when-away = no\n"
       "name = more than ten\nname = {braces}\n",
       {true, 5, false, normal, false, 0, 0}},
      {"mode ask", "mode = ask\n", {true, 0, false, normal, true, 0, 0}},
      {"numbers as players write them",
       "window-size = +0960 x 0720\nmode = 01024x768\n",
       {true, 0, false, normal, true, 1024, 960}},
      {"damaged: no key",
       "view = deuteranopia\njust words\n",
       {false, 1, false, normal, true, 0, 0}},
      {"damaged: binary",
       "view = deuteranopia\n\x01\x02\x03=\x04\n",
       {false, 1, false, normal, true, 0, 0}},
      {"damaged: huge", nullptr, {false, 1, false, normal, true, 0, 0}},
  };
  test::Machine machine;  // a directory of its own
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file name, so the file of the case before has to go, or a case without
    // text would read it.
    fs::remove("settings");
    if (c.text) std::ofstream("settings", std::ios::binary) << c.text;
    // The text is one long comment line, which is no error in itself, so only the size can have it
    // refused.
    if (std::string(c.name) == "damaged: huge")
      std::ofstream("settings") << std::string(100000, '#');
    host::Settings s;
    std::vector<std::string> problems;
    EXPECT_EQ(host::load_settings("settings", &s, &problems), c.want.good);
    EXPECT_EQ(int(problems.size()), c.want.problems);
    for (const std::string& p : problems) EXPECT_EQ(p.rfind("settings: ", 0), 0u) << p;
    EXPECT_EQ(s.fullscreen, c.want.fullscreen);
    EXPECT_EQ(s.view, c.want.view);
    EXPECT_EQ(s.pause_when_away, c.want.pause);
    EXPECT_EQ(s.mode_w, c.want.mode_w);
    EXPECT_EQ(s.window_w, c.want.window_w);
  }
}

#ifndef _WIN32
// Files that are no settings file, or far too large for one: each is refused at once with
// the defaults kept, read no further than the bound, and left as it is.
TEST(Settings, OtherKindsOfFileAreRefusedWithoutWaitingOrReadingThemWhole) {
  test::Machine machine;
  // Opening a FIFO to read waits until a writer comes, and none does here, so a loader that just
  // opened it would hang the test; /dev/zero would give bytes without end.
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  fs::create_symlink("/dev/zero", "zero");
  fs::create_symlink("fifo", "to-fifo");
  fs::create_directory("folder");
  std::ofstream("big") << std::string(1 << 20, '#');
  fs::create_symlink("big", "to-big");
  std::ofstream("fine") << "view = deuteranopia\n";
  fs::create_symlink("fine", "to-fine");
  struct Case {
    const char* file;
    const char* problem;  // null: read
  };
  // The links show that the kind and the size are judged at the target: to-fifo and to-big are
  // refused like the files they lead to, and to-fine is read.
  const Case cases[] = {{"fifo", "is not a file"},
                        {"to-fifo", "is not a file"},
                        {"zero", "is not a file"},
                        {"folder", "is not a file"},
                        {"big", "larger than a settings file can be"},
                        {"to-big", "larger than a settings file can be"},
                        {"to-fine", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host::Settings s;
    std::vector<std::string> problems;
    EXPECT_EQ(host::load_settings(c.file, &s, &problems), c.problem == nullptr);
    ASSERT_EQ(problems.size(), c.problem ? 1u : 0u);
    if (c.problem) {
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
    EXPECT_EQ(s.view, c.problem ? host::View::normal : host::View::deuteranopia);
  }
  EXPECT_EQ(fs::file_size("big"), size_t(1) << 20);
}
#endif

// Temporary files of writers killed before their move go with the next write; one that
// another writer may still be moving (a moment old) stays.
TEST(Settings, AWriteSweepsTheTemporariesOfKilledWriters) {
  test::Machine machine;
  fs::create_directory("dir");
  std::ofstream("dir/settings.new123") << "view = purple\n";
  std::ofstream("dir/settings.new456") << "view = purple\n";
  std::ofstream("dir/other.new1") << "not ours\n";
  // Set back an hour, so that its writer counts as killed; settings.new456 keeps the present time
  // and stays. other.new1 is just as old, so only its name, which does not belong to the file
  // being saved, spares it.
  fs::last_write_time("dir/settings.new123",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::last_write_time("dir/other.new1", fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::string error;
  ASSERT_TRUE(host::save_settings("dir/settings", host::Settings{}, &error)) << error;
  EXPECT_FALSE(fs::exists("dir/settings.new123"));
  EXPECT_TRUE(fs::exists("dir/settings.new456"));
  EXPECT_TRUE(fs::exists("dir/other.new1"));
}

// What the program writes it reads back the same, with the lines it could not take kept.
TEST(Settings, WrittenWholeAndReadBackWithTheLinesItDidNotTake) {
  test::Machine machine;
  host::Settings s;
  std::vector<std::string> problems;
  // One unknown key, one bad value and one good line: the first two are kept in s as text and go
  // with it into the saved files, and the mode is taken.
  std::ofstream("old") << "colour = blue\nview = purple\nmode = 800x600\n";
  ASSERT_TRUE(host::load_settings("old", &s, &problems));
  host::Settings back_empty;
  s.window_x = -5;
  s.window_y = 30;
  s.window_w = 640;
  s.window_h = 480;
  s.view = host::View::tritanopia;
  s.pointer = "direct";
  std::string error;
  // The name is still empty here, so the file has a key without a value, which must not count as a
  // damaged line.
  ASSERT_TRUE(host::save_settings("empty name", s, &error)) << error;
  EXPECT_TRUE(host::load_settings("empty name", &back_empty, &problems)) << "name = (nothing)";
  s.name = "Dan O'Hara";
  ASSERT_TRUE(host::save_settings("dir/sub/settings", s, &error)) << error;
  std::vector<fs::path> written;
  for (const auto& e : fs::directory_iterator("dir/sub")) written.push_back(e.path().filename());
  EXPECT_EQ(written, std::vector<fs::path>{"settings"}) << "no temporary file left";

  host::Settings back;
  problems.clear();
  ASSERT_TRUE(host::load_settings("dir/sub/settings", &back, &problems));
  EXPECT_EQ(problems.size(), 2u) << "the unknown key and the bad value, still there";
  EXPECT_EQ(host::format_settings(back), host::format_settings(s));
  EXPECT_EQ(back.window_x, -5);
  EXPECT_EQ(back.window_h, 480);
  EXPECT_EQ(back.mode_w, 800);
  EXPECT_EQ(back.view, host::View::tritanopia);
  EXPECT_EQ(back.pointer, "direct");
  EXPECT_EQ(back.name, "Dan O'Hara");
  // The saved file has view = purple as well as view = tritanopia, and the bad line does not undo
  // the good one.
  EXPECT_EQ(back.kept, (std::vector<std::string>{"colour = blue", "view = purple"}));

  // A file cannot be moved over a directory of the same name, so the save must fail and say which
  // path it was.
  fs::create_directory("blocked");
  EXPECT_FALSE(host::save_settings("blocked", s, &error)) << "a directory in the way";
  EXPECT_NE(error.find("blocked"), std::string::npos);
}

// The window's size for each picture: a list of PICTURE:SIZE, taken whole or not at all,
// written back as it was read.
TEST(Settings, TheWindowsSizeForEachPicture) {
  using Size = host::Settings::PictureSize;
  const std::vector<Size> two{{320, 200, 960, 720}, {640, 480, 900, 675}};
  struct Case {
    const char* line;
    std::vector<Size> sizes;
    size_t problems;
  };
  // One bad entry loses the whole list: a window size missing, a width of 0, or seventeen entries
  // where sixteen are the most. The parse still succeeds, with one problem.
  const Case cases[] = {
      {"window-sizes = 320x200:960x720 640x480:900x675\n", two, 0},
      {"window-sizes = 320x200:960x720 640x480\n", {}, 1},
      {"window-sizes = 320x200:0x720\n", {}, 1},
      {"window-sizes = 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 "
       "1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1 1x1:1x1\n",
       {},
       1},  // seventeen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    host::Settings settings;
    std::vector<std::string> problems;
    ASSERT_TRUE(host::parse_settings(c.line, &settings, &problems));
    EXPECT_EQ(settings.sizes, c.sizes);
    EXPECT_EQ(problems.size(), c.problems);
    host::Settings again;
    ASSERT_TRUE(host::parse_settings(host::format_settings(settings), &again, &problems));
    EXPECT_EQ(again.sizes, c.sizes);
  }
  // Written, only the latest that a file may hold.
  host::Settings many;
  // Seventeen sizes are one too many, so the oldest, at the front, is left out: 2 to 17 are
  // written and the first read back is 2.
  for (int i = 1; i <= 17; ++i) many.sizes.push_back({i, i, i, i});
  host::Settings read;
  std::vector<std::string> problems;
  ASSERT_TRUE(host::parse_settings(host::format_settings(many), &read, &problems));
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(read.sizes.size(), host::max_picture_sizes);
  EXPECT_EQ(read.sizes.front().w, 2);
}

// A file the player made read-only is one to leave alone; a missing one is not.
TEST(Settings, AFileWithoutTheRightToWriteIsReadOnly) {
  test::TempDir dir("tavo-settings-");
  const fs::path file = dir.path() / "settings";
  EXPECT_FALSE(host::settings_read_only(file.string())) << "missing";
  std::ofstream(file) << "view = normal\n";
  EXPECT_FALSE(host::settings_read_only(file.string()));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(host::settings_read_only(file.string()));
  EXPECT_FALSE(host::settings_read_only(dir.path().string())) << "no file";
}

TEST(Settings, TheCommandLineWinsOverTheFile) {
  host::Settings s;
  s.fullscreen = true;
  s.view = host::View::protanopia;
  s.pause_when_away = false;
  s.pointer = "direct";
  s.mode_w = 1024;
  s.mode_h = 768;
  struct Case {
    std::vector<const char*> args;
    host::View view;
    bool pause;
    int mode_w;
  };
  // The file asks for 1024x768. /v drops that mode, leaving 0, unless --mode gives one; where an
  // option is not given the file's value stays, as protanopia does in the rows without --view.
  const Case cases[] = {
      {{}, host::View::protanopia, false, 1024},
      {{"--view=normal", "--pause-when-away=yes"}, host::View::normal, true, 1024},
      {{"--mode=640x480"}, host::View::protanopia, false, 640},
      {{"/v"}, host::View::protanopia, false, 0},  // the dialogue asked for again
      {{"/V", "--mode=800x600"}, host::View::protanopia, false, 800},
      {{"--pointer=relative"}, host::View::protanopia, false, 1024},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("tavo")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args[0]);
    // The options are parsed twice: the first pass fills rest, which apply_settings needs, and the
    // second runs over the file's values already in o, so that an option given on the command line
    // has the last word.
    host::Options first, o;
    std::vector<char*> rest;
    std::string error;
    ASSERT_TRUE(host::parse_options(int(argv.size()), argv.data(), &first, &rest, &error));
    host::apply_settings(s, rest, &o);
    ASSERT_TRUE(host::parse_options(int(argv.size()), argv.data(), &o, &rest, &error));
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.direct_pointer, c.args.empty() || std::string(c.args[0]) != "--pointer=relative");
    EXPECT_EQ(o.view, c.view);
    EXPECT_EQ(o.pause_when_away, c.pause);
    EXPECT_EQ(o.mode_w, c.mode_w);
  }
}

#ifdef _WIN32
TEST(Settings, TheFileIsBesideTheDataDirectory) {
  EXPECT_EQ(host::path_of(host::default_settings_file()),
            host::path_of(host::default_data_dir()) / "settings");
}
#else
TEST(Settings, TheFileIsInTheConfigDirectory) {
  struct Case {
    const char *xdg, *home, *file;
  };
  // XDG_CONFIG_HOME wins when it is absolute; otherwise .config under HOME is used, and a HOME
  // that is relative or not set gives an empty name.
  const Case cases[] = {
      {"/x", "/h", "/x/tavo/settings"},
      {nullptr, "/h", "/h/.config/tavo/settings"},
      {"relative", "/h", "/h/.config/tavo/settings"},  // only an absolute path counts
      {nullptr, "h", ""},
      {nullptr, nullptr, ""},
  };
  // Copied into strings before the loop, as a pointer from getenv may go stale once the variable
  // is set anew.
  std::string xdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  for (const Case& c : cases) {
    test::set_env("XDG_CONFIG_HOME", c.xdg);
    test::set_env("HOME", c.home);
    EXPECT_EQ(host::default_settings_file(), c.file);
  }
  // The environment belongs to the whole process, so tests that run after this one need it back;
  // null takes the variable away.
  test::set_env("XDG_CONFIG_HOME", xdg.empty() ? nullptr : xdg.c_str());
  test::set_env("HOME", home.c_str());
}
#endif

TEST(Options, ModeViewAndPauseOptions) {
  struct Case {
    const char* arg;
    bool ok;
    int mode_w, mode_h;
  };
  // A size is two decimal numbers and nothing more: a plus sign and leading zeros are taken, so
  // +0640x0480 is 640 by 480, but a minus sign, a zero size, a missing half or a third number is
  // refused. A refused option leaves the mode at 0.
  const Case cases[] = {
      {"--mode=1024x768", true, 1024, 768},   {"--mode=1024", false, 0, 0},
      {"--mode=x768", false, 0, 0},           {"--mode=0x0", false, 0, 0},
      {"--mode=640x480x8", false, 0, 0},      {"--view=blue", false, 0, 0},
      {"--pause-when-away=off", false, 0, 0}, {"--mode=+0640x0480", true, 640, 480},
      {"--mode=-640x480", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    char* argv[] = {const_cast<char*>("tavo"), const_cast<char*>("--headless"),
                    const_cast<char*>(c.arg)};
    host::Options o;
    std::vector<char*> rest;
    std::string error;
    EXPECT_EQ(host::parse_options(3, argv, &o, &rest, &error), c.ok) << error;
    EXPECT_EQ(o.mode_w, c.mode_w);
    EXPECT_EQ(o.mode_h, c.mode_h);
    // The answer is typed, so a headless run takes the console from the keyboard then.
    EXPECT_EQ(o.config.keyboard_console, c.mode_w > 0);
  }
}

}  // namespace
