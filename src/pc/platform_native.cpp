// The native variant: holds are lock files (platform_lockfiles.cpp), which this variant
// also holds by the host's file locks (flock), so that a lock file left by a native copy
// that was killed is known for stale even when another process got its id since.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/platform_parts.h"

namespace pc::platform {

namespace parts {

std::string holder_text() {
  return std::to_string(getpid()) + " flock\n";
}

bool holder_gone(const std::string& lock, long pid, bool flocked) {
  if (!flocked) return process_gone(pid);
  int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool free = flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

bool process_gone(long pid) {
  return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

bool hold_lock_file(int fd) {
  return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

int link_file(const char* from, const char* to) {
  return ::link(from, to);
}

int exchange_files(const char* a, const char* b) {
  return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
}

bool sync_file(int fd) {
  return fsync(fd) == 0 || errno == EINVAL;  // EINVAL: a device that keeps nothing to sync
}

bool sync_folder(const char* name) {
  std::string path = name;
  size_t slash = path.rfind('/');
  path = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder (EINVAL); what they keep is theirs to keep.
  bool ok = fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

// The steps of TAVO_PAUSE_AT ("STEP" or "STEP,STEP"), each taken once.
std::vector<std::string> pause_steps() {
  std::vector<std::string> steps;
  const char* list = std::getenv("TAVO_PAUSE_AT");
  for (const char* at = list; at && *at;) {
    const char* end = std::strchr(at, ',');
    if (!end) end = at + std::strlen(at);
    steps.emplace_back(at, end);
    at = *end ? end + 1 : end;
  }
  return steps;
}

void stop_point(const char* step) {
  static const char* at = std::getenv("TAVO_STOP_AT");
  static std::vector<std::string> pause = pause_steps();
  if (at && std::strcmp(at, step) == 0) kill(getpid(), SIGKILL);
  auto found = std::find(pause.begin(), pause.end(), step);
  if (found == pause.end()) return;
  pause.erase(found);  // once: the run goes on when it is continued
  kill(getpid(), SIGSTOP);
}

}  // namespace parts

void sleep_ms(unsigned ms) {
  timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace pc::platform
