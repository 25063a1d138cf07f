// The DOS file services as the program calls them: through the journal when one is set,
// else straight to the host's files.
#include "pc/internal.h"

namespace pc {
namespace {

// A set journal decides whether run is called at all: a player can answer from its recording, so
// code that must happen either way belongs after this call, not inside run.
template <typename Run>
FileResult journaled(const FileCall& call, Run run) {
  if (Journal* j = detail::journal()) return j->file(call, run);
  return run();
}

// For services that report no device error: run's bool or int becomes the result's value, so true
// travels as 1 and turns back into true in a bool caller.
template <typename Run>
int value(const FileCall& call, Run run) {
  return journaled(call, [&] { return FileResult{int(run())}; }).value;
}

// A read or write; a device error, met now or replayed, asks the critical-error handler.
template <typename Run>
int disk_io(const FileCall& call, Run run) {
  FileResult r = journaled(call, run);
  // The handler may end the program by throwing Exit, in which case the return below is not
  // reached.
  if (r.device_error) detail::critical_error(call.op == FileOp::write);
  return r.device_error ? -1 : r.value;
}

}  // namespace

bool dos_exists(const char* name) {
  return value({FileOp::exists, name}, [&] { return detail::file_exists(name); });
}

bool dos_can_read_write(const char* name) {
  return value({FileOp::can_read_write, name}, [&] { return detail::file_can_read_write(name); });
}

// The value journaled is the DOS handle, 5 for a first open, or -1 on failure.
int dos_create_new(const char* name) {
  return value({FileOp::create_new, name}, [&] { return detail::file_create_new(name); });
}

int dos_open_exclusive(const char* name) {
  return value({FileOp::open_exclusive, name}, [&] { return detail::file_open_exclusive(name); });
}

int dos_open_read(const char* name) {
  return value({FileOp::open_read, name}, [&] { return detail::file_open_read(name); });
}

int dos_create(const char* name) {
  return value({FileOp::create, name}, [&] { return detail::file_create(name); });
}

int dos_read(int handle, void* buf, unsigned n) {
  // The call carries buf and n so that a journal that skips run can still fill the buffer.
  return disk_io({FileOp::read, nullptr, handle, buf, n},
                 [&] { return detail::file_read(handle, buf, n); });
}

int dos_write(int handle, const void* buf, unsigned n) {
  // FileCall has one non-const data pointer for both directions; for a write its bytes are only to
  // be read.
  return disk_io({FileOp::write, nullptr, handle, const_cast<void*>(buf), n},
                 [&] { return detail::file_write(handle, buf, n); });
}

bool dos_seek_start(int handle) {
  return value({FileOp::seek_start, nullptr, handle},
               [&] { return detail::file_seek_start(handle); });
}

bool dos_close(int handle) {
  return value({FileOp::close, nullptr, handle}, [&] { return detail::file_close(handle); });
}

bool dos_delete(const char* name) {
  return value({FileOp::remove, name}, [&] { return detail::file_delete(name); });
}

}  // namespace pc
