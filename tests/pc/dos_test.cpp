// DOS: files and their exclusive holds, device errors, the far heap, text and console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/platform.h"
#include "support/files.h"
#include "support/machine.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a fresh directory of its own.
struct Files : ::testing::Test {
  void SetUp() override {
    { test::Machine first; }  // the process moves to its own directory first
    dir = std::make_unique<test::TempDir>("tavo-dos", true);
  }
  void TearDown() override { dir.reset(); }
  std::unique_ptr<test::TempDir> dir;
};

std::vector<std::string> entries(const char* path) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void set_read_only(const char* name, bool read_only) {
  fs::permissions(name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  read_only ? fs::perm_options::remove : fs::perm_options::add);
}

TEST_F(Files, CreateNewInAFolder) {
  test::Machine m;
  ASSERT_TRUE(fs::create_directory("sub"));
  int h = pc::dos_create_new("sub/N.SCO");
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::dos_open_exclusive("sub/N.SCO"), -1) << "held from the moment it exists";
  EXPECT_TRUE(pc::dos_close(h));
  EXPECT_EQ(entries("sub"), std::vector<std::string>{"N.SCO"});
  EXPECT_EQ(pc::dos_create_new("missing/N.SCO"), -1);
}

// In a child process of the test below: 1 when it can open the file named exclusively.
TEST(FilesChild, OpensExclusive) {
  const char* name = test::child_arg();
  if (!name) GTEST_SKIP() << "run by ExclusiveOpenRefusesEveryOtherOpener";
  // No machine here: the first one would move the process to a directory of its own.
  std::exit(pc::platform::open(name, pc::platform::Open::update) >= 0 ? 1 : 0);
}

TEST_F(Files, ExclusiveOpenRefusesEveryOtherOpener) {
  test::Machine m;
  int h = pc::dos_create_new("T.SCO");
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::dos_create_new("T.SCO"), -1) << "held while it is made";
  // The name shows only the whole file: until the close there are its lock and its new
  // contents under another name.
  EXPECT_EQ(entries("."), (std::vector<std::string>{"T.SCO.lck", "T.SCO.new"}));
  EXPECT_EQ(pc::dos_write(h, "0123", 4), 4);
  auto other = [] { return test::run_child("FilesChild.OpensExclusive", "T.SCO"); };
  EXPECT_EQ(other(), 0);
  ASSERT_TRUE(pc::dos_close(h));
  EXPECT_EQ(entries("."), std::vector<std::string>{"T.SCO"}) << "nothing else left behind";
  EXPECT_EQ(pc::dos_create_new("T.SCO"), -1) << "exists now";
  // Another process is refused while a hold lasts, and gets the file once it ends.
  EXPECT_EQ(other(), 1);
  h = pc::dos_open_read("T.SCO");
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::dos_open_exclusive("T.SCO"), -1) << "second opener, same process";
  EXPECT_EQ(pc::dos_open_read("T.SCO"), -1) << "every hold is exclusive";
  EXPECT_EQ(other(), 0);
  ASSERT_TRUE(pc::dos_close(h));
  h = pc::dos_open_exclusive("T.SCO");
  ASSERT_GE(h, 0);
  EXPECT_EQ(other(), 0);
  EXPECT_TRUE(pc::dos_close(h));
  EXPECT_FALSE(pc::dos_close(h)) << "closed twice";
}

// The platform unit says why an open failed, for whoever records or reports it.
TEST_F(Files, PlatformSaysWhyAnOpenFailed) {
  namespace pf = pc::platform;
  int h = pf::open("W.SCO", pf::Open::create_new);
  ASSERT_GE(h, 0);
  const struct {
    const char* name;
    pf::Open how;
    pf::Error why;
  } cases[] = {{"W.SCO", pf::Open::create_new, pf::Error::held},
               {"W.SCO", pf::Open::update, pf::Error::held},
               {"W.SCO", pf::Open::read, pf::Error::held},
               {"W.SCO", pf::Open::create, pf::Error::held},
               {"NONE.SCO", pf::Open::update, pf::Error::not_found},
               {"NONE.SCO", pf::Open::read, pf::Error::not_found}};
  for (const auto& c : cases) {
    EXPECT_EQ(pf::open(c.name, c.how), -1) << c.name << " " << int(c.how);
    EXPECT_EQ(pf::last_error(), c.why) << c.name << " " << int(c.how);
  }
  ASSERT_EQ(pf::write(h, "abc", 3), 3);
  ASSERT_TRUE(pf::close(h));
  EXPECT_EQ(pf::open("W.SCO", pf::Open::create_new), -1);
  EXPECT_EQ(pf::last_error(), pf::Error::exists);
  h = pf::open("W.SCO", pf::Open::create);
  ASSERT_GE(h, 0);
  char buf[4];
  EXPECT_EQ(pf::read(h, buf, 4), 0) << "create empties the file";
  EXPECT_TRUE(pf::close(h));
}

TEST_F(Files, ReadWriteSeekDeleteAndAttributes) {
  test::Machine m;
  EXPECT_FALSE(pc::dos_exists("A.BIN"));
  EXPECT_EQ(pc::dos_open_exclusive("A.BIN"), -1);
  int h = pc::dos_create("A.BIN");
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::dos_write(h, "hello", 5), 5);
  ASSERT_TRUE(pc::dos_seek_start(h));
  char buf[8] = {};
  EXPECT_EQ(pc::dos_read(h, buf, 8), 5);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(pc::dos_read(h, buf, 8), 0) << "at the end";
  ASSERT_TRUE(pc::dos_close(h));
  EXPECT_TRUE(pc::dos_exists("A.BIN"));
  EXPECT_TRUE(pc::dos_can_read_write("A.BIN"));
  set_read_only("A.BIN", true);
  EXPECT_FALSE(pc::dos_can_read_write("A.BIN")) << "read-only, even for root";
  set_read_only("A.BIN", false);
  EXPECT_TRUE(pc::dos_delete("A.BIN"));
  EXPECT_FALSE(pc::dos_delete("A.BIN"));
  EXPECT_EQ(pc::dos_read(99, buf, 1), -1) << "not an open handle";
}

// DOS gives the lowest free handle after the five standard ones, whatever descriptors the
// host has open below it, so that a run's handles are the same at every start.
TEST_F(Files, HandlesAreDosOwnLowestFreeFromFive) {
  int inherited[] = {dup(0), dup(0), dup(0)};  // as if the program were started with more
  test::Machine m;
  int a = pc::dos_create("A.BIN"), b = pc::dos_create("B.BIN"), c = pc::dos_create("C.BIN");
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(c, 7);
  ASSERT_TRUE(pc::dos_close(b));
  EXPECT_EQ(pc::dos_read(b, nullptr, 0), -1) << "closed";
  EXPECT_EQ(pc::dos_open_read("B.BIN"), 6) << "the gap is filled first";
  EXPECT_EQ(pc::dos_create("D.BIN"), 8);
  // Each handle reaches its own file.
  ASSERT_EQ(pc::dos_write(c, "c", 1), 1);
  ASSERT_EQ(pc::dos_write(a, "aa", 2), 2);
  ASSERT_TRUE(pc::dos_close(a) && pc::dos_close(c));
  struct stat sa, sc;
  ASSERT_EQ(stat("A.BIN", &sa) | stat("C.BIN", &sc), 0);
  EXPECT_EQ(sa.st_size, 2);
  EXPECT_EQ(sc.st_size, 1);
  for (int fd : inherited) close(fd);
}

uint16_t seen_code, seen_status;
int answer_calls;
int fail_answer(uint16_t code, uint16_t status, uint16_t, uint16_t) {
  seen_code = code;
  seen_status = status;
  ++answer_calls;
  return 3;
}

TEST_F(Files, DeviceErrorGoesToTheCriticalHandlerAndFailsTheCall) {
  test::Machine m;
  int h = pc::dos_create("E.BIN");
  ASSERT_GE(h, 0);
  answer_calls = 0;
  pc::dos_fail_io(2);  // the second disk call from now
  EXPECT_EQ(pc::dos_write(h, "ab", 2), 2) << "no handler needed yet";
  EXPECT_EQ(pc::dos_write(h, "cd", 2), -1) << "fails even without a handler";
  pc::harderr(fail_answer);
  pc::dos_fail_io(1);
  EXPECT_EQ(pc::dos_write(h, "ef", 2), -1);
  EXPECT_EQ(answer_calls, 1);
  EXPECT_EQ(seen_code, 0x0A);               // write fault
  EXPECT_EQ(seen_status & 0x8800, 0x0800);  // a disk, Fail allowed
  EXPECT_EQ(seen_status & 0x0100, 0x0100);  // a write
  ASSERT_TRUE(pc::dos_seek_start(h));
  pc::dos_fail_io(1);
  char buf[4];
  EXPECT_EQ(pc::dos_read(h, buf, 4), -1);
  EXPECT_EQ(seen_code, 0x0B);  // read fault
  EXPECT_EQ(seen_status & 0x8900, 0x0800);
  EXPECT_EQ(pc::dos_read(h, buf, 4), 2) << "one failure only; the failed write wrote nothing";
  EXPECT_EQ(answer_calls, 2);
  pc::dos_close(h);
}

// A real device error of the host (a full disk) takes the same way as an injected one.
TEST_F(Files, HostDeviceErrorGoesToTheCriticalHandler) {
  test::Machine m;
#ifdef _WIN32
  GTEST_SKIP() << "no full device on Windows";
#endif
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  int h = pc::dos_open_exclusive("/dev/full");
  ASSERT_GE(h, 0);
  answer_calls = 0;
  pc::harderr(fail_answer);
  EXPECT_EQ(pc::dos_write(h, "ab", 2), -1);
  EXPECT_EQ(answer_calls, 1);
  EXPECT_EQ(seen_code, 0x0A);
  EXPECT_EQ(seen_status & 0x8900, 0x0900);  // a disk, Fail allowed, a write
  EXPECT_TRUE(pc::dos_close(h));
}

TEST(Heap, NthAllocationFailsAndStatsCount) {
  test::Machine m;
  void* a = pc::farmalloc(10);
  pc::heap_fail_nth(2);
  void* b = pc::farcalloc(4, 4);
  void* c = pc::farmalloc(1);  // the second from the call: refused
  void* d = pc::farmalloc(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t*>(b)[i], 0);
  pc::farfree(a);
  pc::farfree(a);  // twice
  int local;
  pc::farfree(&local);  // never allocated
  pc::farfree(nullptr);
  pc::HeapStats s = pc::heap_stats();
  EXPECT_EQ(s.allocations, 3);
  EXPECT_EQ(s.frees, 1);
  EXPECT_EQ(s.live, 2);
  EXPECT_EQ(s.bad_frees, 2);
  EXPECT_EQ(pc::farcalloc(~0ul / 2, 4), nullptr) << "size overflow";
}

TEST(Heap, ConfigFailsTheNthAllocationSinceBoot) {
  pc::Config c;
  c.fail_alloc = 3;
  test::Machine m(c);
  EXPECT_NE(pc::farmalloc(1), nullptr);
  EXPECT_NE(pc::farmalloc(1), nullptr);
  EXPECT_EQ(pc::farmalloc(1), nullptr);
  EXPECT_NE(pc::farmalloc(1), nullptr);
}

TEST(Text, OutputConsoleAndVersion) {
  pc::Config c;
  c.dos_major = 3;
  c.dos_minor = 20;
  test::Machine m(c);
  uint8_t major, minor;
  pc::dos_version(&major, &minor);
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 20);
  pc::dos_write("one ");
  EXPECT_EQ(pc::dos_printf("%04d|%-3s|", 42, "x"), 9);
  pc::dos_console_write("\r\nDOS\r\n");
  EXPECT_EQ(m.stdout_text(), "one 0042|x  |");
  EXPECT_EQ(m.console_text(), "\r\nDOS\r\n");
  EXPECT_THROW(pc::dos_exit(7), pc::Exit);
  try {
    pc::dos_exit(7);
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.code, 7);
  }
}

TEST(Text, ConsoleInputKeysAndEditedLines) {
  test::Machine m;
  m.set_console_input("k12345678901\n12\b3\x1b[D\x1b[D\x1b[D4\x01 5\n\nlast");
  EXPECT_EQ(pc::dos_getch(), 'k');
  char line[10];
  EXPECT_EQ(pc::dos_read_line(line, 9), 9);
  EXPECT_STREQ(line, "123456789") << "keys past the limit are ignored";
  EXPECT_EQ(pc::dos_read_line(line, 9), 3);
  EXPECT_STREQ(line, "4 5") << "backspace and left arrow erase, control keys are ignored";
  EXPECT_EQ(pc::dos_read_line(line, 9), 0);
  EXPECT_EQ(pc::dos_read_line(line, 9), 4) << "the end of input ends the line";
  EXPECT_EQ(pc::dos_read_line(line, 9), -1);
  EXPECT_EQ(pc::dos_getch(), -1);
  EXPECT_EQ(m.stdout_text(), "123456789\n12\b \b3\b \b\b \b4 5\n\nlast\n");
}

}  // namespace
