// What a platform variant provides to platform_posix.cpp: opening a file with its hold,
// closing it, and hearing of a removal. Not for use outside the platform unit.
#pragma once

#include <string>

#include "pc/platform.h"

namespace pc::platform::parts {

// A POSIX descriptor of name opened as how asks and held as it asks, or -1 with errno set:
// EWOULDBLOCK when another opener holds the file, EEXIST when create_new finds the name.
// A descriptor of create_new or create writes the file under another name: it takes its
// own only at close_held(fd, true), and so appears only whole.
int open_held(const char* name, Open how);
// Ends the hold and closes the descriptor; false when the close failed or a new file
// could not take its name. written: something was written to it; whole: every write to
// it succeeded.
bool close_held(int fd, bool written, bool whole);
// The file name was removed: a variant that keeps files elsewhere too removes it there.
// False when that failed.
bool removed(const char* name);
// A file of that name is being made: another opener holds its name and the new file takes
// the name at its close. It exists for the program, as a created file does on DOS.
bool being_made(const char* name);

// A test hook: the process ends at once, as a kill ends it, at the step that the
// environment variable TAVO_STOP_AT names, and stops (SIGSTOP) at the first step that
// TAVO_PAUSE_AT names, or at the first of each step of a list "STEP,STEP" there (native
// and node; the steps: HACKING.md).
void stop_point(const char* step);

// What the native and node variants give the lock files of platform_lockfiles.cpp, which
// provides open_held(), close_held() and removed() for both.
std::string holder_text();  // "PID\n" of this process, "PID flock\n" when it also flocks
// The process that wrote a lock file's text no longer holds it. flocked: the text says
// that its holder holds the lock file by flock too (open as lock).
bool holder_gone(const std::string& lock, long pid, bool flocked);
bool process_gone(long pid);                      // no process of that id runs
bool hold_lock_file(int fd);                      // the flock that holder_text() announces
int link_file(const char* from, const char* to);  // 0, or -1 with errno (EEXIST: to exists)
// Swaps the files of the names a and b in one step, so that neither name is missing at any
// moment: 0, or -1 with errno (ENOSYS, EINVAL: the system or its file system cannot).
int exchange_files(const char* a, const char* b);
bool sync_file(int fd);
bool sync_folder(const char* name);  // the folder that holds the file name

}  // namespace pc::platform::parts
