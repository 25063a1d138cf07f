// What the emulated PC needs from the host system, and nothing more: files in the current
// directory, held against other openers; the local time of day; waits; the terminal.
// Everything else in src/pc/ and the layers above it is ISO C++.
//
// The build picks one variant (TAVO_PLATFORM): platform_posix.cpp serves the files, the
// time and the terminal with POSIX calls, and beside it
//   platform_native.cpp  holds by lock files (platform_lockfiles.cpp), flocked as well,
//                        waits by nanosleep;
//   platform_node.cpp    WebAssembly under node: holds by the same lock files, waits by
//                        Atomics.wait;
//   platform_web.cpp     the web page: files in its storage, holds by the Web Locks API.
// A variant provides open_held(), close_held() and sleep_ms(); see platform_parts.h.
// platform_windows.cpp is the whole of it on Windows: holds by lock files that the system
// removes with their handles, wide file names. File names are UTF-8 everywhere.
//
// Every variant makes files appear only whole: a file made by create_new or create takes
// its name at its close, and only when every write to it succeeded (written under another
// name, synced, then moved into place, the folder synced); a crash at any moment leaves
// either the old file or the whole new one, and nothing else behind for good.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::platform {

// How a file is opened, and how it is held while open. A shared hold keeps exclusive
// openers out; an exclusive hold keeps every other opener out, in this process or another.
// An open that cannot take its hold fails (Error::held): no file is ever open unheld.
enum class Open {
  read,        // an existing file, read only; shared hold
  update,      // an existing file, read and write; exclusive hold
  create_new,  // a new file, read and write; fails when the name exists; held from the start;
               // the name shows the file only from its close on
  create,      // created or emptied, read and write; exclusive hold; the old file stays
               // under the name until the close puts the new one there
};

enum class Error {
  none,
  not_found,  // no such file
  exists,     // create_new: the name is taken
  held,       // another opener holds the file
  device,     // the disk or the medium failed (full, read-only, an I/O error)
  other,
};

// Handles are >= 0; -1 is failure, and last_error() says why.
int open(const char* name, Open how);
int read(int file, void* buf, unsigned n);         // bytes read, -1 on error
int write(int file, const void* buf, unsigned n);  // bytes written, -1 on error
bool seek_start(int file);
bool close(int file);  // the hold ends with it; false too when a new file is not placed
bool remove(const char* name);
bool exists(const char* name);
// A regular file whose owner may read and write it (the DOS read-only attribute).
bool read_write_allowed(const char* name);
Error last_error();  // of the last call that failed

uint32_t local_ms_of_day();  // milliseconds since local midnight
void sleep_ms(unsigned ms);  // a real wait

// The terminal: text to it (standard error where there is none); one byte from standard
// input, at once and without echo when it is a terminal, -1 at its end.
void console_write(const char* s, size_t n);
int console_read_key();

}  // namespace pc::platform
