// Holds by lock files, shared by the native and the node variant, so that copies of both
// on one folder keep each other out. Before a file NAME is opened, its lock file NAME.lck
// is made: written whole under a temporary name (NAME.lck.PID.new), synced, then linked to
// its name, which fails when another opener has it. It names its holder and goes when the
// file is closed. Every hold is exclusive: a shared hold (Open::read) keeps other readers
// out too, stricter than asked and never weaker (a reader waits a moment for another).
//
// A holder that ended without removing its lock file (killed, or the machine went down)
// leaves it behind. It is stale when its process is gone (for a holder that also flocks
// it, when no flock is on it), or when it names no process (empty or damaged: from a disk
// that filled up, or a build that wrote lock files in place) and is older than a few
// seconds; the next opener removes it. The removal happens under a second lock file,
// NAME.lck.brk, made the same way, and only if the lock file still has the same text and
// time, so that two openers breaking one stale lock never remove a lock that a third has
// taken meanwhile. A .brk file is stale by the same rules.
//
// A new file (create_new, create) is written as NAME.new under the lock, synced, and linked
// (create: renamed) to its name at its close, then the folder is synced: the name never
// shows a part of a file. What a holder killed on the way leaves (NAME.new, the temporary
// lock files and lock breakers of gone processes) is removed by the next holder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "pc/platform_parts.h"

namespace pc::platform::parts {
namespace {

constexpr time_t damaged_stale_seconds = 2;  // a lock file that names no process

struct Held {
  std::string name;
  int lock;       // the lock file, open while held; -1: a read where none can be made
  bool replaces;  // a new file: create (replaces a file) or create_new (only where none is)
  bool is_new;
};
std::map<int, Held> held;  // open descriptor -> its file

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string process_id() {
  std::string text = holder_text();
  return text.substr(0, text.find_first_not_of("0123456789"));
}

bool write_all(int fd, const std::string& text) {
  size_t put = 0;
  while (put < text.size()) {
    ssize_t n = ::write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    put += size_t(n);
  }
  return true;
}

// A small file's text and modification time; false when it cannot be read. One that
// exists but may not be read has no text (it names no process).
bool read_text(const std::string& path, std::string* text, time_t* mtime) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat unread;
  if (fd < 0 && (errno == EACCES || errno == EPERM) && ::stat(path.c_str(), &unread) == 0) {
    text->clear();
    *mtime = unread.st_mtime;
    return true;
  }
  if (fd < 0) return false;
  struct stat sb;
  bool ok = fstat(fd, &sb) == 0;
  *mtime = ok ? sb.st_mtime : 0;
  text->clear();
  char buf[64];
  ssize_t n;
  while (ok && text->size() < 256 && (n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) text->append(buf, size_t(n));
  }
  int e = errno;
  ::close(fd);
  errno = e;
  return ok;
}

// The lock file path made whole with this process's text: its open descriptor, or -1 with
// errno (EEXIST: another opener has it).
int make_lock(const std::string& path) {
  std::string tmp = path + "." + process_id() + ".new";
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  bool ok = write_all(fd, holder_text()) && hold_lock_file(fd) && sync_file(fd);
  stop_point("lock-written");
  int linked = ok ? link_file(tmp.c_str(), path.c_str()) : -1;
  int e = errno;
  if (ok && linked != 0 && e != EEXIST) {
    // A file system without links: made in place, where it may show empty for a moment
    // (which the staleness rules allow for).
    ::close(fd);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    linked =
        fd >= 0 && write_all(fd, holder_text()) && hold_lock_file(fd) && sync_file(fd) ? 0 : -1;
    e = errno;
  }
  if (linked == 0) stop_point("lock-linked");
  ::unlink(tmp.c_str());
  if (linked != 0) {
    if (fd >= 0) ::close(fd);
    errno = e;
    return -1;
  }
  sync_folder(path.c_str());
  return fd;
}

bool stale(const std::string& path, const std::string& text, time_t mtime) {
  size_t digits = text.find_first_not_of("0123456789");
  bool plain = digits != 0 && digits != std::string::npos && text.substr(digits) == "\n";
  bool flocked = digits != 0 && digits != std::string::npos && text.substr(digits) == " flock\n";
  // Process 0 is none (kill() takes it for the caller's whole group).
  long pid = (plain || flocked) && digits < 10 ? std::strtol(text.c_str(), nullptr, 10) : 0;
  if (pid > 0) return holder_gone(path, pid, flocked);
  return std::time(nullptr) - mtime >= damaged_stale_seconds;
}

// Removes path if it is stale and still the same file as when it was judged; true when it
// went (or was gone already).
bool remove_stale(const std::string& path) {
  std::string text, now;
  time_t mtime, then;
  if (!read_text(path, &text, &mtime)) return errno == ENOENT;
  if (!stale(path, text, mtime)) return false;
  if (read_text(path, &now, &then) && now == text && then == mtime) ::unlink(path.c_str());
  return true;
}

// True when the lock file may be tried again: it went away, or it was stale and is gone.
bool broken(const std::string& lock) {
  std::string text;
  time_t mtime;
  if (!read_text(lock, &text, &mtime)) return errno == ENOENT;
  if (!stale(lock, text, mtime)) return false;
  std::string breaker = lock + ".brk";
  int b = make_lock(breaker);
  if (b < 0) return errno == EEXIST && remove_stale(breaker);  // a breaker that was killed
  std::string now;
  time_t then;
  if (read_text(lock, &now, &then) && now == text && then == mtime) ::unlink(lock.c_str());
  stop_point("lock-broken");
  ::unlink(breaker.c_str());
  ::close(b);
  return true;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int lock_take(const std::string& name, bool whole_stem);
void lock_release(const std::string& name, int lock);

// What holders killed on the way left beside name: its new file, the lock breaker of a
// gone process, and the temporary lock files of gone processes. The files of name's stem
// (TAVO1316.SCO: TAVO1316*) are swept too when whole_stem is set: a file that is written
// once under a name of its own (an entry's kept recording) is never opened again, so its
// stale lock is taken here and let go, which sweeps what its holder left. Only the holder
// of name's lock calls this.
void sweep(const std::string& name, bool whole_stem) {
  std::string base = base_of(name), folder = folder_of(name);
  ::unlink((name + ".new").c_str());
  remove_stale(name + ".lck.brk");
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string stem = base.substr(0, base.find('.')), ending = ".new";
  std::vector<std::string> others;  // files of the stem with a lock file
  while (dirent* entry = readdir(dir)) {
    std::string file = entry->d_name;
    if (file.compare(0, stem.size(), stem) != 0) continue;
    if (whole_stem && ends_with(file, ".lck") && file != base + ".lck") {
      others.push_back(folder + "/" + file.substr(0, file.size() - 4));
      continue;
    }
    size_t lck = file.rfind(".lck.");
    if (lck == std::string::npos || !ends_with(file, ending)) continue;
    if (!whole_stem && file.compare(0, lck, base) != 0) continue;
    std::string pid = file.substr(lck + 5, file.size() - ending.size() - lck - 5);
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (pid != process_id() && process_gone(std::strtol(pid.c_str(), nullptr, 10)))
      ::unlink((folder + "/" + file).c_str());
  }
  closedir(dir);
  for (const std::string& other : others) {
    int lock = lock_take(other, false);  // a live holder's lock stays
    if (lock >= 0) lock_release(other, lock);
  }
}

// The lock of name: its descriptor, or -1 with errno (EWOULDBLOCK: another opener has it).
int lock_take(const std::string& name, bool whole_stem) {
  std::string lock = name + ".lck";
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = make_lock(lock);
    if (fd >= 0) {
      sweep(name, whole_stem);
      stop_point("lock-taken");
      return fd;
    }
    if (errno != EEXIST) return -1;
    if (!broken(lock)) break;
  }
  errno = EWOULDBLOCK;
  return -1;
}

void lock_release(const std::string& name, int lock) {
  if (lock < 0) return;
  ::unlink((name + ".lck").c_str());
  ::close(lock);
}

int flags_of(Open how) {
  switch (how) {
    case Open::read:
      return O_RDONLY;
    case Open::update:
      return O_RDWR;
    case Open::create_new:
    case Open::create:
      return O_RDWR | O_CREAT | O_TRUNC;
  }
  return -1;
}

}  // namespace

int open_held(const char* name, Open how) {
  int flags = flags_of(how);
  if (flags < 0) {
    errno = EINVAL;
    return -1;
  }
  int lock = lock_take(name, true);
  // Readers keep each other out for the moment of a read only (a font, a palette): one
  // waits that long before it is refused.
  for (int i = 0; lock < 0 && errno == EWOULDBLOCK && how == Open::read && i < 50; ++i) {
    sleep_ms(2);
    lock = lock_take(name, true);
  }
  // A folder where no lock file can be made: no holder writes there either, so a reader
  // needs none (fonts and palettes may come from a folder of the system).
  bool unwritable = lock < 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
  if (lock < 0 && !(how == Open::read && unwritable)) return -1;
  bool is_new = how == Open::create_new || how == Open::create;
  struct stat sb;
  int fd = -1;
  if (how == Open::create_new && ::stat(name, &sb) == 0) {
    errno = EEXIST;
  } else {
    fd = ::open(is_new ? (std::string(name) + ".new").c_str() : name, flags | O_CLOEXEC, 0644);
  }
  if (fd < 0) {
    int e = errno;
    lock_release(name, lock);
    errno = e;
    return -1;
  }
  held[fd] = {name, lock, how == Open::create, is_new};
  return fd;
}

bool close_held(int fd, bool written, bool whole) {
  auto it = held.find(fd);
  if (it == held.end()) return ::close(fd) == 0;
  Held h = it->second;
  held.erase(it);
  stop_point("closing");
  bool ok = !written || sync_file(fd);
  ok = ::close(fd) == 0 && ok;
  if (h.is_new) {
    std::string tmp = h.name + ".new";
    ok = ok && whole;
    if (ok) {
      stop_point("new-written");
      int r = h.replaces ? ::rename(tmp.c_str(), h.name.c_str())
                         : link_file(tmp.c_str(), h.name.c_str());
      // Where links are not to be had, a rename: under the lock no other copy makes it.
      if (r != 0 && errno != EEXIST) r = ::rename(tmp.c_str(), h.name.c_str());
      ok = r == 0 || errno == EEXIST;  // EEXIST: a copy that takes no lock files made it
      if (r == 0) stop_point("new-linked");
    }
    ::unlink(tmp.c_str());
    if (ok) ok = sync_folder(h.name.c_str());
  }
  lock_release(h.name, h.lock);
  return ok;
}

bool removed(const char*) {
  return true;
}

}  // namespace pc::platform::parts
