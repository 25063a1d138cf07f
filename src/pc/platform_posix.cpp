// Files, the time of day and the terminal by POSIX calls: the host's own on Linux, node's
// file system through emscripten's NODERAWFS under node. Holds and waits come from the
// variant beside this file (platform_parts.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <set>

#include "pc/platform_parts.h"

namespace pc::platform {
namespace {

Error error = Error::none;
std::set<int> written, short_written;  // open files written to, and that a write failed on

Error error_of(int e) {
  switch (e) {
    case ENOENT:
      return Error::not_found;
    case EEXIST:
      return Error::exists;
    case EWOULDBLOCK:
      return Error::held;
    case EIO:
    case ENOSPC:
    case EDQUOT:
    case EROFS:
      return Error::device;
    default:
      return Error::other;
  }
}

// r, or -1 with the error noted when r says the call failed.
template <typename T>
T noted(T r, bool failed) {
  if (failed) error = error_of(errno);
  return r;
}

template <typename Op>
int transfer(Op op) {
  for (;;) {
    ssize_t n = op();
    if (n >= 0) return int(n);
    if (errno != EINTR) return noted(-1, true);
  }
}

}  // namespace

int open(const char* name, Open how) {
  int fd = parts::open_held(name, how);
  return noted(fd, fd < 0);
}

int read(int file, void* buf, unsigned n) {
  return transfer([&] { return ::read(file, buf, n); });
}

int write(int file, const void* buf, unsigned n) {
  int put = transfer([&] { return ::write(file, buf, n); });
  if (put != int(n)) short_written.insert(file);
  if (put > 0) written.insert(file);
  if (put > 0) parts::stop_point("written");
  return put;
}

bool seek_start(int file) {
  bool ok = lseek(file, 0, SEEK_SET) == 0;
  return noted(ok, !ok);
}

bool close(int file) {
  bool ok = parts::close_held(file, written.erase(file) != 0, short_written.erase(file) == 0);
  return noted(ok, !ok);
}

bool remove(const char* name) {
  bool ok = unlink(name) == 0 && parts::removed(name);
  return noted(ok, !ok);
}

bool exists(const char* name) {
  struct stat sb;
  return stat(name, &sb) == 0 || parts::being_made(name);
}

bool read_write_allowed(const char* name) {
  // The owner's bits, not access(): root would pass that for any file. A file being made
  // is made for reading and writing.
  struct stat sb;
  if (stat(name, &sb) != 0) return errno == ENOENT && parts::being_made(name);
  return S_ISREG(sb.st_mode) && (sb.st_mode & S_IRUSR) && (sb.st_mode & S_IWUSR);
}

Error last_error() {
  return error;
}

uint32_t local_ms_of_day() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local;
  localtime_r(&t, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return uint32_t((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + ms);
}

void console_write(const char* s, size_t n) {
  static int tty = ::open("/dev/tty", O_WRONLY | O_CLOEXEC);
  if (tty < 0 || ::write(tty, s, n) < 0) {
    std::fwrite(s, 1, n, stderr);
    std::fflush(stderr);
  }
}

int console_read_key() {
  std::fflush(stdout);
  termios saved;
  bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  unsigned char c;
  ssize_t n;
  do n = ::read(STDIN_FILENO, &c, 1);
  while (n < 0 && errno == EINTR);
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? c : -1;
}

}  // namespace pc::platform
