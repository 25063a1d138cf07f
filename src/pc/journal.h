// The journal: one seam through which passes what the machine takes from outside at the
// moment it takes it, the timer ticks and input of each safe point and what each DOS file
// service found. A recorder notes it; a player supplies it from a recording instead, so
// that the host's input and files are never used. Set after boot(); boot() and teardown()
// clear it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace pc {

// A mouse event as the driver receives it.
struct MouseEvent {
  bool motion;
  int16_t dx, dy;  // motion, in mickeys
  // Event bits: 01h motion, 02h/04h left down/up, 08h/10h right down/up, mouse_placed the
  // host placed the cursor at (x, y) (direct pointing).
  uint16_t mask;
  int16_t x = 0, y = 0;
};

enum class FileOp : uint8_t {
  exists,
  can_read_write,
  create_new,
  open_exclusive,
  open_read,
  create,
  read,
  write,
  seek_start,
  close,
  remove,
};

// One call of a DOS file service.
struct FileCall {
  FileOp op;
  const char* name = nullptr;  // the services that take a name
  int handle = -1;             // the services that take a handle
  void* data = nullptr;        // read: the buffer to fill; write: the bytes
  unsigned size = 0;           // read and write
};

// What it found: the service's result (a bool as 0 or 1) and whether a read or write met
// a device error, which the critical-error handler is then asked about.
struct FileResult {
  int value = 0;
  bool device_error = false;
};

class Journal {
 public:
  virtual ~Journal() = default;
  // At every safe point, after the host's pump: the ticks due since boot and the input
  // about to be delivered. A player replaces all three.
  virtual void safe_point(uint64_t* ticks_due, std::deque<uint8_t>* scan_codes,
                          std::deque<MouseEvent>* mouse_events) = 0;
  // A file service; run performs it on the host's files (a read fills call.data).
  virtual FileResult file(const FileCall& call, const std::function<FileResult()>& run) = 0;
};

void set_journal(Journal* journal);  // null: none

}  // namespace pc
