// The native variant: holds are the host's file locks (flock) on the open file itself,
// so they end with the process whatever way it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pc/platform_parts.h"

namespace pc::platform {
namespace {

// fd held as asked, or -1 with errno set (the descriptor is closed).
int hold(int fd, int how) {
  if (fd < 0) return -1;
  if (flock(fd, how | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// The file appears under its name already held, so that no other opener can slip in
// between the creation and the lock: it is made and locked under a temporary name in the
// same folder, then linked to its name, which fails when the name exists.
int create_new(const char* name) {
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
  if (linked) return fd;
  ::close(fd);
  if (link_error == EEXIST) {
    errno = EEXIST;
    return -1;
  }
  // A file system without links: create in place. Where it has no locks either, the
  // empty file this call made goes again; one that another opener holds already stays.
  fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  int held = hold(fd, LOCK_EX);
  if (held < 0 && errno != EWOULDBLOCK) {
    int e = errno;
    unlink(name);
    errno = e;
  }
  return held;
}

}  // namespace

namespace parts {

int open_held(const char* name, Open how) {
  switch (how) {
    case Open::read:
      return hold(::open(name, O_RDONLY | O_CLOEXEC), LOCK_SH);
    case Open::update:
      return hold(::open(name, O_RDWR | O_CLOEXEC), LOCK_EX);
    case Open::create_new:
      return create_new(name);
    case Open::create: {
      // Emptied only once held: a file held by another opener keeps its bytes.
      int fd = hold(::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0644), LOCK_EX);
      if (fd >= 0 && ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
      }
      return fd;
    }
  }
  errno = EINVAL;
  return -1;
}

bool close_held(int fd) {
  return ::close(fd) == 0;  // the lock goes with the descriptor
}

bool removed(const char*) {
  return true;
}

}  // namespace parts

void sleep_ms(unsigned ms) {
  timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace pc::platform
