// The variant for WebAssembly under node. Files are node's (emscripten's NODERAWFS), but
// node has no file locks, so a hold is a lock file next to the file, NAME.lck, created
// exclusively before the file is opened and removed when it is closed. Every hold is
// exclusive: a shared hold (Open::read) keeps other readers out too, which is stricter
// than asked and never weaker.
//
// The lock file holds its holder's process id. A holder that ended without removing it
// (killed, or the machine went down) leaves it behind: a lock file whose process is gone
// is stale and is removed by the next opener. The removal happens under a second lock
// file, NAME.lck.brk, and only if the lock file still names the same gone process, so
// that two openers breaking one stale lock never remove a lock that a third has taken
// meanwhile. A lock file that names no process (empty or damaged), or a process that
// lives (also an unrelated one that got the same id), is respected: such a file never
// lets two openers in, at worst it keeps everyone out until it is deleted by hand.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "pc/platform_parts.h"

namespace pc::platform {
namespace {

// clang-format off
// 1: the lock file is ours now; 0: another opener holds it; 2: the disk failed; 3: other.
EM_JS(int, lock_take, (const char* path), {
  const fs = require("fs");
  if (!globalThis.tavoLocks) {
    // Locks still held when the process ends (on any path node's exit event sees).
    const held = new Set();
    process.on("exit", function() {
      for (const lock of held) {
        try {
          fs.unlinkSync(lock);
        } catch (e) {
        }
      }
    });
    globalThis.tavoLocks = held;
  }
  const lock = UTF8ToString(path) + ".lck";
  const mine = process.pid + "\n";
  const code = function(e) {
    return ["EIO", "ENOSPC", "EDQUOT", "EROFS"].includes(e.code) ? 2 : 3;
  };
  const gone = function(text) {
    const pid = Number(text);
    if (!Number.isInteger(pid) || pid <= 0) return false;
    try {
      process.kill(pid, 0);
      return false;
    } catch (e) {
      return e.code === "ESRCH";
    }
  };
  // True when the lock may be tried again: it went away, or it was stale and is removed.
  const broken = function() {
    let text;
    try {
      text = fs.readFileSync(lock, "latin1");
    } catch (e) {
      return e.code === "ENOENT";
    }
    if (!gone(text)) return false;
    const breaker = lock + ".brk";
    try {
      fs.writeFileSync(breaker, mine, {flag: "wx"});
    } catch (e) {
      return false;
    }
    try {
      if (fs.readFileSync(lock, "latin1") === text) fs.unlinkSync(lock);
    } catch (e) {
    }
    fs.unlinkSync(breaker);
    return true;
  };
  for (let attempt = 0; attempt < 2; attempt++) {
    try {
      fs.writeFileSync(lock, mine, {flag: "wx"});
      globalThis.tavoLocks.add(lock);
      return 1;
    } catch (e) {
      if (e.code !== "EEXIST") return code(e);
    }
    if (!broken()) return 0;
  }
  return 0;
});

EM_JS(void, lock_release, (const char* path), {
  const lock = UTF8ToString(path) + ".lck";
  globalThis.tavoLocks.delete(lock);
  try {
    require("fs").unlinkSync(lock);
  } catch (e) {
  }
});

EM_JS(void, node_sleep, (unsigned ms), {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
});

// clang-format on

std::map<int, std::string> locks;  // open descriptor -> the name its lock file is for

int open_locked(const char* name, int flags) {
  switch (lock_take(name)) {
    case 1:
      break;
    case 0:
      errno = EWOULDBLOCK;
      return -1;
    case 2:
      errno = EIO;
      return -1;
    default:
      errno = EACCES;
      return -1;
  }
  int fd = ::open(name, flags | O_CLOEXEC, 0644);
  if (fd < 0) {
    int e = errno;
    lock_release(name);
    errno = e;
    return -1;
  }
  locks[fd] = name;
  return fd;
}

}  // namespace

namespace parts {

int open_held(const char* name, Open how) {
  switch (how) {
    case Open::read:
      return open_locked(name, O_RDONLY);
    case Open::update:
      return open_locked(name, O_RDWR);
    case Open::create_new:
      return open_locked(name, O_RDWR | O_CREAT | O_EXCL);
    case Open::create:
      return open_locked(name, O_RDWR | O_CREAT | O_TRUNC);
  }
  errno = EINVAL;
  return -1;
}

bool close_held(int fd) {
  auto it = locks.find(fd);
  bool ok = ::close(fd) == 0;
  if (it != locks.end()) {
    lock_release(it->second.c_str());
    locks.erase(it);
  }
  return ok;
}

bool removed(const char*) {
  return true;
}

}  // namespace parts

void sleep_ms(unsigned ms) {
  node_sleep(ms);
}

}  // namespace pc::platform
