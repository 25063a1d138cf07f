// File names in UTF-8 on every host, and opening only new files.
#include "run/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;

TEST(Paths, OpenFileTakesUtf8NamesAndXMakesOnlyNewFiles) {
  test::TempDir dir("tavo-paths", true);
  const std::string name = "n\u00e9 \u30b9.bin";
  // The x makes the open fail when the name is taken, so the same call below gives null and the
  // byte written here is still there for the read.
  FILE* f = host::open_file(name, "wbx");
  ASSERT_NE(f, nullptr);
  std::fputs("a", f);
  ASSERT_EQ(std::fclose(f), 0);
  // The u8 literal spells the name without path_of, so a wrong conversion in open_file would show.
  EXPECT_TRUE(fs::exists(fs::path(u8"n\u00e9 \u30b9.bin"))) << "the name as given";
  EXPECT_EQ(host::open_file(name, "wbx"), nullptr) << "not over a file that is there";
  f = host::open_file(name, "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'a') << "the file kept its bytes";
  std::fclose(f);
  EXPECT_EQ(host::utf8_of(host::path_of(name)), name);
}

}  // namespace
