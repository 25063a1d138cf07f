// The data directory: where it is by default, and entering it.
#include "run/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/platform.h"
#include "run/paths.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// Puts XDG_DATA_HOME and HOME back as they were.
struct SavedEnv {
  const char* names[2] = {"XDG_DATA_HOME", "HOME"};
  std::string values[2];
  // Tells a variable that was unset from one that was empty, so that each goes back to the right
  // state.
  bool had[2];
  SavedEnv() {
    for (int i = 0; i < 2; ++i) {
      const char* v = std::getenv(names[i]);
      had[i] = v != nullptr;
      // Copied, because the pointer from getenv may not outlive a later change of the environment.
      if (v) values[i] = v;
    }
  }
  ~SavedEnv() {
    for (int i = 0; i < 2; ++i) test::set_env(names[i], had[i] ? values[i].c_str() : nullptr);
  }
};

#ifdef _WIN32
TEST(DataDir, DefaultIsTavoInTheApplicationDataFolder) {
  fs::path dir = host::path_of(host::default_data_dir());
  EXPECT_TRUE(dir.is_absolute()) << dir;
  EXPECT_EQ(dir.filename(), "tavo");
  // Only the parent has to exist: asking for the default does not need the tavo folder to be
  // there.
  EXPECT_TRUE(fs::is_directory(dir.parent_path())) << dir;
}
#else
TEST(DataDir, DefaultFollowsXdgDataHomeThenHome) {
  SavedEnv saved;
  struct Case {
    const char *xdg, *home, *want;
  } cases[] = {
      {"/x/data", "/home/zoe", "/x/data/tavo"},
      {nullptr, "/home/zoe", "/home/zoe/.local/share/tavo"},
      {"", "/home/zoe", "/home/zoe/.local/share/tavo"},
      {"relative/data", "/home/zoe", "/home/zoe/.local/share/tavo"},  // not absolute: ignored
      {"/x/data", nullptr, "/x/data/tavo"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {nullptr, "home/zoe", ""},  // relative: from wherever the program started
      {"relative/data", ".", ""},
  };
  // XDG_DATA_HOME wins when it is an absolute path. Otherwise an absolute HOME gives
  // .local/share/tavo below it, and with neither the answer is empty. For example, "relative/data"
  // with "/home/zoe" falls through to HOME, while with "." nothing is left.
  for (const Case& c : cases) {
    test::set_env("XDG_DATA_HOME", c.xdg);
    test::set_env("HOME", c.home);
    EXPECT_EQ(host::default_data_dir(), c.want)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}
#endif

struct Enter : ::testing::Test {
  void SetUp() override {
    // The current directory belongs to the whole process, so it is noted here and put back after
    // each test.
    start = fs::current_path();
    root = test::make_temp_dir("tavo-data-dir");
  }
  void TearDown() override {
    // Leave the tree before removing it; a system may refuse to remove the directory a process
    // stands in.
    fs::current_path(start);
    fs::remove_all(root);
  }
  // As a member it is built before SetUp and destroyed after TearDown, so the environment comes
  // back even when an ASSERT leaves the test early.
  SavedEnv saved;
  fs::path start, root;
};

TEST_F(Enter, CreatesTheDirectoryWithItsParentsAndEntersIt) {
  std::string error;
  ASSERT_TRUE(host::enter_data_dir((root / "a/b/c").string(), &error)) << error;
  // canonical resolves symbolic links, since the temporary directory may itself be reached through
  // one and would then compare unequal.
  EXPECT_EQ(fs::current_path(), fs::canonical(root / "a/b/c"));
  ASSERT_TRUE(host::enter_data_dir((root / "a").string(), &error)) << "an existing one";
  EXPECT_EQ(fs::current_path(), fs::canonical(root / "a"));
}

TEST_F(Enter, EmptyMeansTheDefault) {
  std::string error;
#ifdef _WIN32
  ASSERT_TRUE(host::enter_data_dir("", &error)) << error;
  EXPECT_EQ(fs::current_path(), fs::canonical(host::path_of(host::default_data_dir())));
#else
  // Points the default below root, so the test makes nothing in the user's own data directory.
  test::set_env("XDG_DATA_HOME", (root / "xdg").c_str());
  ASSERT_TRUE(host::enter_data_dir("", &error)) << error;
  EXPECT_EQ(fs::current_path(), fs::canonical(root / "xdg/tavo"));

  test::set_env("XDG_DATA_HOME", nullptr);
  test::set_env("HOME", nullptr);
  // With both variables unset there is no default to enter, and the message has to name HOME so
  // that the user knows what to set.
  EXPECT_FALSE(host::enter_data_dir("", &error));
  EXPECT_NE(error.find("HOME"), std::string::npos) << error;
#endif
}

// Names are UTF-8 on every host: a folder whose name no single code page spells, and the
// score files in it.
TEST_F(Enter, NamesBeyondAsciiReachTheSystem) {
  const std::string name = "donn\u00e9es \u0441\u0447\u0451\u0442 \u30b9\u30b3\u30a2";
  // The same name a second time, built as a path directly from UTF-8. The checks compare against
  // this one, so a mistake in the host's own conversion cannot cancel itself out.
  const fs::path wide_name = u8"donn\u00e9es \u0441\u0447\u0451\u0442 \u30b9\u30b3\u30a2";
  std::string error;
  ASSERT_TRUE(host::enter_data_dir(host::utf8_of(root) + "/" + name, &error)) << error;
  EXPECT_EQ(fs::current_path().filename(), wide_name);
  std::string file = name + ".SCO";
  // Replaces file with its absolute name, which the platform calls below then use.
  ASSERT_TRUE(host::name_from_here(&file, &error)) << error;
  EXPECT_EQ(host::path_of(file), fs::current_path() / (wide_name.u8string() + u8".SCO"));

  namespace pf = pc::platform;
  int h = pf::open(file.c_str(), pf::Open::create_new);
  ASSERT_GE(h, 0);
  EXPECT_EQ(pf::write(h, "x", 1), 1);
  EXPECT_TRUE(pf::close(h));
  EXPECT_TRUE(pf::exists(file.c_str()));
  // Looked up through the standard library too: the platform layer could misspell the name the
  // same way in open and exists and still agree with itself.
  EXPECT_TRUE(fs::exists(fs::current_path() / (wide_name.u8string() + u8".SCO")));
  EXPECT_TRUE(pf::remove(file.c_str()));
  // An empty directory shows that the file is gone and that no second one was left under a garbled
  // name.
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST_F(Enter, AFileInTheWayIsAnErrorThatNamesThePath) {
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // loop. The first path is the file itself, the second would need it as a parent directory.
  std::ofstream(root / "file") << "x";
  for (fs::path bad : {root / "file", root / "file/sub"}) {
    std::string error;
    EXPECT_FALSE(host::enter_data_dir(bad.string(), &error)) << bad;
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    EXPECT_EQ(fs::current_path(), start) << "stays where it was";
  }
}

// A relative name is made absolute from the current directory; where that directory is
// gone, the name stays as it was and the error names it (no exception).
TEST_F(Enter, NameFromHereMakesANameAbsoluteOrSaysWhyNot) {
  fs::create_directories(root / "start");
  fs::current_path(root / "start");
  std::string error, file = "s.tavo";
  ASSERT_TRUE(host::name_from_here(&file, &error)) << error;
  EXPECT_EQ(fs::path(file), fs::current_path() / "s.tavo");

#ifndef _WIN32  // Windows keeps a current directory from being removed
  fs::create_directories(root / "gone");
  fs::current_path(root / "gone");
  // The process now stands in a directory that no longer exists, so there is nothing to make a
  // relative name absolute from. The absolute name further down passes from the same place.
  fs::remove(root / "gone");
  file = "s.tavo";
  EXPECT_FALSE(host::name_from_here(&file, &error));
  EXPECT_EQ(file, "s.tavo");
  EXPECT_NE(error.find("s.tavo"), std::string::npos) << error;
  std::string absolute = "/some/where/s.tavo";
  EXPECT_TRUE(host::name_from_here(&absolute, &error)) << "needs no current directory";
  EXPECT_EQ(absolute, "/some/where/s.tavo");
#endif
}

}  // namespace
