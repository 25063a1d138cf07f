// DOS: version, text output, the console, files with exclusive holds, the critical-error
// hook and the far heap.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "pc/internal.h"

namespace pc {
namespace {

struct Dos {
  std::set<int> handles;  // open files (host descriptors)
  CriticalHandler critical = nullptr;
  int fail_io = 0;  // countdown to an injected device error
};

struct Heap {
  std::unordered_set<void*> live;
  int fail_countdown = 0;
  HeapStats stats{};
};

Dos* dos = nullptr;
Heap* heap = nullptr;

// DOS error codes of INT 24h.
constexpr uint16_t err_write_fault = 0x0A;
constexpr uint16_t err_read_fault = 0x0B;
constexpr uint8_t current_drive = 2;  // C:

bool open_handle(int fd) {
  return fd >= 0 && dos->handles.count(fd) != 0;
}

// A held file refuses every other opener: the lock belongs to this open file only.
int hold(int fd, int how) {
  if (fd < 0) return -1;
  if (flock(fd, how | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  dos->handles.insert(fd);
  return fd;
}

// A disk call met a device error: ask the critical-error handler. Every answer fails the
// call (only Fail is offered).
void critical_error(bool write) {
  if (!dos->critical) return;
  uint16_t status = uint16_t((0x08 | 0x06 | (write ? 0x01 : 0x00)) << 8) | current_drive;
  dos->critical(write ? err_write_fault : err_read_fault, status, 0, 0);
}

bool injected_fault() {
  return dos->fail_io > 0 && --dos->fail_io == 0;
}

bool device_error(int e) {
  return e == EIO || e == ENOSPC || e == EDQUOT || e == EROFS;
}

template <typename Op>
int disk_io(bool write, Op op) {
  if (injected_fault()) {
    critical_error(write);
    return -1;
  }
  for (;;) {
    ssize_t n = op();
    if (n >= 0) return int(n);
    if (errno == EINTR) continue;
    if (device_error(errno)) critical_error(write);
    return -1;
  }
}

}  // namespace

namespace detail {

void dos_boot() {
  dos = new Dos;
}

void dos_teardown() {
  if (!dos) return;
  for (int fd : dos->handles) close(fd);
  delete dos;
  dos = nullptr;
}

void heap_boot() {
  heap = new Heap;
  heap->fail_countdown = config().fail_alloc;
}

void heap_teardown() {
  if (!heap) return;
  for (void* p : heap->live) std::free(p);
  delete heap;
  heap = nullptr;
}

}  // namespace detail

[[noreturn]] void dos_exit(int code) {
  throw Exit{code};
}

void dos_version(uint8_t* major, uint8_t* minor) {
  *major = detail::config().dos_major;
  *minor = detail::config().dos_minor;
}

namespace {
// Standard output is text: each line feed also returns the carriage on the screen.
void stdout_write(const char* s, size_t n) {
  detail::text_write(s, n, true);
  host()->write_stdout(s, n);
}
}  // namespace

void dos_write(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  stdout_write(s, n);
}

int dos_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  if (n > 0) {
    std::vector<char> buf(size_t(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, again);
    stdout_write(buf.data(), size_t(n));
  }
  va_end(again);
  return n;
}

void dos_console_write(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  detail::text_write(s, n, false);
  host()->write_console(s, n);
}

int dos_getch() {
  return detail::config().keyboard_console ? keyboard_getch() : host()->console_getch();
}

void dos_delay(unsigned ms) {
  host()->delay(ms);
  safe_point();
}

void harderr(CriticalHandler handler) {
  dos->critical = handler;
}

// ---------------------------------------------------------------------------------------
// Files

bool dos_exists(const char* name) {
  struct stat sb;
  return stat(name, &sb) == 0;
}

bool dos_can_read_write(const char* name) {
  // The DOS read-only attribute is the owner's write bit (root would pass access()).
  struct stat sb;
  return stat(name, &sb) == 0 && S_ISREG(sb.st_mode) && (sb.st_mode & S_IRUSR) &&
         (sb.st_mode & S_IWUSR);
}

// The file appears under its name already held, so that no other opener can slip in
// between the creation and the lock: it is made and locked under a temporary name in the
// same folder, then linked to its name, which fails when the name exists.
int dos_create_new(const char* name) {
  std::string tmp = name;
  size_t slash = tmp.rfind('/');
  tmp =
      (slash == std::string::npos ? std::string() : tmp.substr(0, slash + 1)) + ".tavo-new-XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  bool linked =
      fchmod(fd, 0644) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && link(tmp.c_str(), name) == 0;
  int link_error = errno;
  unlink(tmp.c_str());
  if (linked) {
    dos->handles.insert(fd);
    return fd;
  }
  close(fd);
  if (link_error == EEXIST) return -1;
  // A file system without links: create in place.
  return hold(open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644), LOCK_EX);
}

int dos_open_exclusive(const char* name) {
  return hold(open(name, O_RDWR | O_CLOEXEC), LOCK_EX);
}

int dos_open_read(const char* name) {
  return hold(open(name, O_RDONLY | O_CLOEXEC), LOCK_SH);
}

int dos_create(const char* name) {
  int fd = hold(open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0644), LOCK_EX);
  if (fd >= 0 && ftruncate(fd, 0) != 0) {
    dos_close(fd);
    return -1;
  }
  return fd;
}

int dos_read(int handle, void* buf, unsigned n) {
  if (!open_handle(handle)) return -1;
  return disk_io(false, [&] { return read(handle, buf, n); });
}

int dos_write(int handle, const void* buf, unsigned n) {
  if (!open_handle(handle)) return -1;
  return disk_io(true, [&] { return write(handle, buf, n); });
}

bool dos_seek_start(int handle) {
  return open_handle(handle) && lseek(handle, 0, SEEK_SET) == 0;
}

bool dos_close(int handle) {
  if (!open_handle(handle)) return false;
  dos->handles.erase(handle);
  return close(handle) == 0;
}

bool dos_delete(const char* name) {
  return unlink(name) == 0;
}

void dos_fail_io(int n) {
  dos->fail_io = n;
}

// ---------------------------------------------------------------------------------------
// Far heap

namespace {
bool allocation_refused() {
  return heap->fail_countdown > 0 && --heap->fail_countdown == 0;
}

void* track(void* p) {
  if (p) {
    heap->live.insert(p);
    ++heap->stats.allocations;
  }
  return p;
}
}  // namespace

void* farmalloc(unsigned long n) {
  if (allocation_refused()) return nullptr;
  return track(std::malloc(n ? n : 1));
}

void* farcalloc(unsigned long count, unsigned long size) {
  if (allocation_refused()) return nullptr;
  if (size && count > ~0ul / size) return nullptr;
  unsigned long n = count * size;
  return track(std::calloc(n ? n : 1, 1));
}

void farfree(void* block) {
  if (!block) return;
  auto it = heap->live.find(block);
  if (it == heap->live.end()) {
    ++heap->stats.bad_frees;
    return;
  }
  heap->live.erase(it);
  std::free(block);
  ++heap->stats.frees;
}

void heap_fail_nth(int n) {
  heap->fail_countdown = n;
}

HeapStats heap_stats() {
  HeapStats s = heap->stats;
  s.live = long(heap->live.size());
  return s;
}

// ---------------------------------------------------------------------------------------
// The host's console, for hosts that run in a terminal

void Host::write_stdout(const char* s, size_t n) {
  std::fwrite(s, 1, n, stdout);
  std::fflush(stdout);
}

void Host::write_console(const char* s, size_t n) {
  static int tty = open("/dev/tty", O_WRONLY | O_CLOEXEC);
  if (tty < 0 || write(tty, s, n) < 0) {
    std::fwrite(s, 1, n, stderr);
    std::fflush(stderr);
  }
}

namespace {
// One byte from standard input; a terminal gives it at once and without echo.
int read_key() {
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
  do n = read(STDIN_FILENO, &c, 1);
  while (n < 0 && errno == EINTR);
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? c : -1;
}
}  // namespace

int Host::console_getch() {
  return read_key();
}

}  // namespace pc
