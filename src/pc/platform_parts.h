// What a platform variant provides to platform_posix.cpp: opening a file with its hold,
// closing it, and hearing of a removal. Not for use outside the platform unit.
#pragma once

#include "pc/platform.h"

namespace pc::platform::parts {

// A POSIX descriptor of name opened as how asks and held as it asks, or -1 with errno set:
// EWOULDBLOCK when another opener holds the file, EEXIST when create_new finds the name.
int open_held(const char* name, Open how);
// Ends the hold and closes the descriptor; false when the close failed.
bool close_held(int fd);
// The file name was removed: a variant that keeps files elsewhere too removes it there.
// False when that failed.
bool removed(const char* name);

}  // namespace pc::platform::parts
