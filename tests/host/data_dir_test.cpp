// The data directory: where it is by default, and entering it.
#include "host/data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Puts XDG_DATA_HOME and HOME back as they were.
struct SavedEnv {
  const char* names[2] = {"XDG_DATA_HOME", "HOME"};
  std::string values[2];
  // Tells a variable that was unset from one set to the empty string. values[i] is empty for both,
  // so without this flag the destructor would leave an unset HOME behind as an empty one.
  bool had[2];
  SavedEnv() {
    for (int i = 0; i < 2; ++i) {
      const char* v = getenv(names[i]);
      had[i] = v != nullptr;
      // Copied at once, because a later setenv or unsetenv may invalidate the pointer that getenv
      // returned.
      if (v) values[i] = v;
    }
  }
  ~SavedEnv() {
    for (int i = 0; i < 2; ++i) {
      if (had[i]) {
        setenv(names[i], values[i].c_str(), 1);
      } else {
        unsetenv(names[i]);
      }
    }
  }
};

// A null value removes the variable, so a table can hold "unset" (nullptr) and "set but empty"
// ("") as separate cases.
void set(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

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
  // Both variables are written for each case, so nothing carries over from the row before.
  for (const Case& c : cases) {
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(host::default_data_dir(), c.want)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

struct Enter : ::testing::Test {
  void SetUp() override {
    start = fs::current_path();
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    root = fs::temp_directory_path() / ("tavo-data-dir-" + std::to_string(getpid()));
    fs::create_directories(root);
  }
  void TearDown() override {
    // Leaving comes before deleting: a test may end inside root, or in a directory already
    // removed, and the next test's SetUp needs a current directory that exists.
    fs::current_path(start);
    fs::remove_all(root);
  }
  // Restored when the fixture is destroyed, which is after TearDown.
  SavedEnv saved;
  fs::path start, root;
};

TEST_F(Enter, CreatesTheDirectoryWithItsParentsAndEntersIt) {
  std::string error;
  ASSERT_TRUE(host::enter_data_dir((root / "a/b/c").string(), &error)) << error;
  // The system reports the current directory with symbolic links resolved, so the expected path is
  // resolved too; a temporary directory reached through a link would otherwise compare unequal.
  EXPECT_EQ(fs::current_path(), fs::canonical(root / "a/b/c"));
  ASSERT_TRUE(host::enter_data_dir((root / "a").string(), &error)) << "an existing one";
  EXPECT_EQ(fs::current_path(), fs::canonical(root / "a"));
}

TEST_F(Enter, EmptyMeansTheDefault) {
  set("XDG_DATA_HOME", (root / "xdg").c_str());
  std::string error;
  ASSERT_TRUE(host::enter_data_dir("", &error)) << error;
  EXPECT_EQ(fs::current_path(), fs::canonical(root / "xdg/tavo"));

  set("XDG_DATA_HOME", nullptr);
  set("HOME", nullptr);
  // With neither variable set the default is the empty string, as the table above shows, so there
  // is nothing to enter.
  EXPECT_FALSE(host::enter_data_dir("", &error));
  EXPECT_NE(error.find("HOME"), std::string::npos) << error;
}

TEST_F(Enter, AFileInTheWayIsAnErrorThatNamesThePath) {
  std::ofstream(root / "file") << "x";
  // The file stands first as the directory itself and then as a parent, under which no directory
  // can be made.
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

  fs::create_directories(root / "gone");
  fs::current_path(root / "gone");
  // POSIX systems let an empty directory be removed while it is the current one; from then on the
  // current directory can't be turned into a path.
  fs::remove(root / "gone");
  file = "s.tavo";
  EXPECT_FALSE(host::name_from_here(&file, &error));
  EXPECT_EQ(file, "s.tavo");
  EXPECT_NE(error.find("s.tavo"), std::string::npos) << error;
  std::string absolute = "/some/where/s.tavo";
  EXPECT_TRUE(host::name_from_here(&absolute, &error)) << "needs no current directory";
  EXPECT_EQ(absolute, "/some/where/s.tavo");
}

}  // namespace
