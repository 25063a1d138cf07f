// Holds by lock files, shared by the native and the node variant, so that copies of both
// on one folder keep each other out. Before a file NAME is opened, its lock file NAME.lck
// is made: written whole under a temporary name (NAME.lck.PID.new), synced, then linked to
// its name, which fails when another opener has it. It names its holder and goes when the
// file is closed. Every hold is exclusive: a shared hold (Open::read) keeps other readers
// out too, stricter than asked and never weaker (a reader waits a moment for another).
//
// A lock file's text: "PID[ flock][ since START BOOT]\n", the holder's process id, whether
// it flocks the lock file too, and where /proc tells them its start (in clock ticks since
// boot) and the boot's id, which a process that got the id later cannot match. A Windows
// build writes "PID windows\n", its own id, where it cannot see this system's processes
// (under Wine it can, and names its process as the node build does). A holder that ended without
// removing its lock file (killed, or the machine went down) leaves it behind. It is stale
// when its process is gone (for a holder that also flocks it, when no flock is on it; for
// one with a start, when no process of that start and boot has the id), and when it names
// no process of this system (empty or damaged, from a disk that filled up or a build that
// writes lock files in place, or a Windows holder's) and has stayed unchanged for longer
// than any hold lasts.
//
// A stale lock is broken by swapping it, in one step, with the breaker's own lock made
// whole under a name that only the breaker knows (NAME.lck.PID.brk), and looking at what it
// took: when that is the lock it judged, the breaker holds; a lock that another opener made
// meanwhile (the breaker waited long between its look and its swap) is swapped back. The
// name is never missing, so no third opener can take it at any moment of this. Where
// names cannot be swapped (node), the stale lock is renamed to that name instead and a newer
// one linked back, which leaves a moment without the name. A holder removes only its own
// lock file.
//
// A file NAME that is not there while a live holder has its lock exists: it is being made
// (a new file takes its name only at its close), as a file exists from its creation on DOS.
//
// A new file (create_new, create) is written as NAME.new under the lock, synced, and linked
// (create: renamed) to its name at its close, then the folder is synced: the name never
// shows a part of a file. What a holder killed on the way leaves (NAME.new, the temporary
// lock files and taken locks of gone processes) is removed by the next holder.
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

// Longer than any hold lasts: a lock file that names no process of this system and has
// stayed unchanged so long is stale.
constexpr time_t unjudged_stale_seconds = 3;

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

// Reads a small file whole into text; false when it cannot be read. mtime: its
// modification time.
bool read_text(const std::string& path, std::string* text, time_t* mtime);

// The start of process pid (field 22 of /proc/PID/stat) and the boot's id, or "" where
// /proc does not tell.
std::string process_start(const std::string& pid) {
  std::string stat;
  time_t unused;
  if (!read_text("/proc/" + pid + "/stat", &stat, &unused)) return "";
  size_t at = stat.rfind(')');  // the command name may hold spaces and parentheses
  for (int field = 2; at != std::string::npos && field < 22; ++field) at = stat.find(' ', at + 1);
  if (at == std::string::npos) return "";
  std::string start = stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
  return start.empty() || start.find_first_not_of("0123456789") != std::string::npos ? "" : start;
}

std::string boot_id() {
  std::string id;
  time_t unused;
  if (!read_text("/proc/sys/kernel/random/boot_id", &id, &unused)) return "";
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id.empty() || id.find_first_not_of("0123456789abcdef-") != std::string::npos ? "" : id;
}

// This process's lock file text.
std::string lock_text() {
  static const std::string text = [] {
    std::string t = holder_text();
    t.pop_back();  // its "\n"
    std::string start = process_start(process_id()), boot = boot_id();
    if (!start.empty() && !boot.empty()) t += " since " + start + " " + boot;
    return t + "\n";
  }();
  return text;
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
// This process's lock text written whole to the new file tmp, held and synced: its open
// descriptor, or -1 with errno.
int lock_made_whole(const std::string& tmp) {
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (write_all(fd, lock_text()) && hold_lock_file(fd) && sync_file(fd)) return fd;
  int e = errno;
  ::close(fd);
  ::unlink(tmp.c_str());
  errno = e;
  return -1;
}

int make_lock(const std::string& path) {
  std::string tmp = path + "." + process_id() + ".new";
  int fd = lock_made_whole(tmp);
  if (fd < 0) return -1;
  stop_point("lock-written");
  int linked = link_file(tmp.c_str(), path.c_str());
  int e = errno;
  if (linked != 0 && e != EEXIST) {
    // A file system without links: made in place, where it may show empty for a moment
    // (which the staleness rules allow for).
    ::close(fd);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    linked = fd >= 0 && write_all(fd, lock_text()) && hold_lock_file(fd) && sync_file(fd) ? 0 : -1;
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

// The words of a lock file's text: "PID[ flock][ since START BOOT]" or "PID windows" and
// its end of line; false for any other text.
struct Holder {
  long pid = 0;
  bool flocked = false, windows = false;
  std::string start, boot;
};

bool parse_holder(const std::string& text, Holder* h) {
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) return false;
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size() - 1;) {
    size_t end = text.find_first_of(" \n", at);
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const std::string& pid = words[0];
  // Process 0 is none (kill() takes it for the caller's whole group).
  if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
    return false;
  h->pid = std::strtol(pid.c_str(), nullptr, 10);
  size_t i = 1;
  if (words.size() == 2 && words[1] == "windows") {
    h->windows = true;
    return true;
  }
  if (i < words.size() && words[i] == "flock") {
    h->flocked = true;
    ++i;
  }
  if (i + 3 == words.size() && words[i] == "since") {
    h->start = words[i + 1];
    h->boot = words[i + 2];
    i += 3;
  }
  return h->pid > 0 && i == words.size();
}

bool stale(const std::string& path, const std::string& text, time_t mtime) {
  Holder h;
  if (!parse_holder(text, &h) || h.windows)
    return std::time(nullptr) - mtime >= unjudged_stale_seconds;
  // A holder of another boot, or an id that another process has got since.
  if (!h.boot.empty() && !boot_id().empty() && h.boot != boot_id()) return true;
  if (!h.start.empty()) {
    std::string start = process_start(std::to_string(h.pid));
    if (!start.empty() && start != h.start) return true;
  }
  return holder_gone(path, h.pid, h.flocked);
}

// The name only this process uses for a lock it takes away to break it.
std::string taken_name(const std::string& lock) {
  return lock + "." + process_id() + ".brk";
}

// Breaks the lock file if it is stale: true when it may be tried again (it went away, or
// was stale and is gone), with *held this process's own lock in its place where names can
// be swapped, else -1.
bool broken(const std::string& lock, int* held) {
  *held = -1;
  std::string text;
  time_t mtime;
  if (!read_text(lock, &text, &mtime)) return errno == ENOENT;
  if (!stale(lock, text, mtime)) return false;
  stop_point("lock-judged");
  std::string taken = taken_name(lock), now;
  time_t then;
  int mine = lock_made_whole(taken);
  if (mine >= 0 && exchange_files(taken.c_str(), lock.c_str()) == 0) {
    stop_point("lock-broken");
    bool judged = read_text(taken, &now, &then) && now == text && then == mtime;
    // A lock made after the judged one went: its holder keeps it.
    if (!judged) exchange_files(taken.c_str(), lock.c_str());
    ::unlink(taken.c_str());
    if (!judged) {
      ::close(mine);
      return true;
    }
    sync_folder(lock.c_str());
    *held = mine;
    return true;
  }
  if (mine >= 0) ::close(mine);
  ::unlink(taken.c_str());
  if (::rename(lock.c_str(), taken.c_str()) != 0) return errno == ENOENT;
  stop_point("lock-broken");
  if (!(read_text(taken, &now, &then) && now == text && then == mtime))
    link_file(taken.c_str(), lock.c_str());
  ::unlink(taken.c_str());
  return true;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int lock_take(const std::string& name, bool whole_stem);
void lock_release(const std::string& name, int lock);

// What holders killed on the way left beside name: its new file, the lock breaker of an
// older build, and the temporary lock files and taken locks of gone processes. The files
// of name's stem (TAVO1316.SCO: TAVO1316*) are swept too when whole_stem is set: a file
// that is written once under a name of its own (an entry's kept recording) is never
// opened again, so its stale lock is taken here and let go, which sweeps what its holder
// left. Only the holder of name's lock calls this.
void sweep(const std::string& name, bool whole_stem) {
  std::string base = base_of(name), folder = folder_of(name);
  ::unlink((name + ".new").c_str());
  std::string breaker = name + ".lck.brk", text;
  time_t mtime;
  if (read_text(breaker, &text, &mtime) && stale(breaker, text, mtime)) ::unlink(breaker.c_str());
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const std::string stem = base.substr(0, base.find('.'));
  std::vector<std::string> others;  // files of the stem with a lock file
  while (dirent* entry = readdir(dir)) {
    std::string file = entry->d_name;
    if (file.compare(0, stem.size(), stem) != 0) continue;
    if (whole_stem && ends_with(file, ".lck") && file != base + ".lck") {
      others.push_back(folder + "/" + file.substr(0, file.size() - 4));
      continue;
    }
    size_t lck = file.rfind(".lck.");
    if (lck == std::string::npos || !(ends_with(file, ".new") || ends_with(file, ".brk"))) continue;
    if (!whole_stem && file.compare(0, lck, base) != 0) continue;
    std::string pid = file.substr(lck + 5, file.size() - 4 - lck - 5);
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
    if (!broken(lock, &fd)) break;
    if (fd >= 0) {
      sweep(name, whole_stem);
      stop_point("lock-taken");
      return fd;
    }
  }
  errno = EWOULDBLOCK;
  return -1;
}

void lock_release(const std::string& name, int lock) {
  if (lock < 0) return;
  // Only its own: a lock that a breaker took for stale and could not put back is not.
  std::string path = name + ".lck", text;
  time_t mtime;
  if (read_text(path, &text, &mtime) && text == lock_text()) ::unlink(path.c_str());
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

bool being_made(const char* name) {
  std::string lock = std::string(name) + ".lck", text;
  time_t mtime;
  return read_text(lock, &text, &mtime) && !stale(lock, text, mtime);
}

}  // namespace pc::platform::parts
