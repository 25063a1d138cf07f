// DOS: version, text output, the console, files with exclusive holds, the critical-error
// hook and the far heap.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_set>
#include <vector>

#include "pc/internal.h"
#include "pc/platform.h"

namespace pc {
namespace {

struct Dos {
  // Open files: each DOS handle with the platform's file under it. DOS hands out its own
  // numbers, whatever the platform's are, so that a run sees the same handles on every
  // host and at every start (and its recording is the same).
  std::map<int, int> files;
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

// Handles 0-4 are the standard ones (input, output, error, auxiliary, printer).
constexpr int first_file_handle = 5;

// The platform's file under a DOS handle, or -1 when the handle is not an open file.
int platform_file(int handle) {
  auto it = dos->files.find(handle);
  return it == dos->files.end() ? -1 : it->second;
}

// The DOS handle for a file the platform opened (the lowest free one, as DOS gives), or
// -1 when it opened none.
int opened(int file) {
  if (file < 0) return -1;
  int handle = first_file_handle;
  for (const auto& open : dos->files) {
    if (open.first != handle) break;
    ++handle;
  }
  dos->files[handle] = file;
  return handle;
}

}  // namespace

// A disk call met a device error: ask the critical-error handler. Every answer fails the
// call (only Fail is offered).
void detail::critical_error(bool write) {
  if (!dos->critical) return;
  uint16_t status =
      critical_fail_allowed | critical_data_area | (write ? critical_write : 0) | current_drive;
  dos->critical(write ? err_write_fault : err_read_fault, status, 0, 0);
}

namespace {
bool injected_fault() {
  return dos->fail_io > 0 && --dos->fail_io == 0;
}

// The critical-error handler is asked by the caller (files.cpp), so that a replayed device
// error asks it too.
template <typename Op>
FileResult disk_io(Op op) {
  if (injected_fault()) return {-1, true};
  int n = op();
  return {n, n < 0 && platform::last_error() == platform::Error::device};
}

}  // namespace

namespace detail {

void dos_boot() {
  dos = new Dos;
}

void dos_teardown() {
  if (!dos) return;
  for (const auto& open : dos->files) platform::close(open.second);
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

bool detail::file_exists(const char* name) {
  return platform::exists(name);
}

bool detail::file_can_read_write(const char* name) {
  return platform::read_write_allowed(name);
}

int detail::file_create_new(const char* name) {
  return opened(platform::open(name, platform::Open::create_new));
}

int detail::file_open_exclusive(const char* name) {
  return opened(platform::open(name, platform::Open::update));
}

int detail::file_open_read(const char* name) {
  return opened(platform::open(name, platform::Open::read));
}

int detail::file_create(const char* name) {
  return opened(platform::open(name, platform::Open::create));
}

FileResult detail::file_read(int handle, void* buf, unsigned n) {
  int file = platform_file(handle);
  if (file < 0) return {-1};
  return disk_io([&] { return platform::read(file, buf, n); });
}

FileResult detail::file_write(int handle, const void* buf, unsigned n) {
  int file = platform_file(handle);
  if (file < 0) return {-1};
  return disk_io([&] { return platform::write(file, buf, n); });
}

bool detail::file_seek_start(int handle) {
  int file = platform_file(handle);
  return file >= 0 && platform::seek_start(file);
}

bool detail::file_close(int handle) {
  int file = platform_file(handle);
  if (file < 0) return false;
  dos->files.erase(handle);
  return platform::close(file);
}

bool detail::file_delete(const char* name) {
  return platform::remove(name);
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
  platform::console_write(s, n);
}

int Host::console_getch() {
  return platform::console_read_key();
}

}  // namespace pc
