// The variant for WebAssembly under node. Files are node's (emscripten's NODERAWFS); holds
// are the lock files of platform_lockfiles.cpp, the same as the native variant's, so that
// native and node copies on one folder keep each other out. What emscripten's file calls
// lack here (the process id, links, syncs) comes from node itself.
#include <emscripten.h>

#include <cerrno>
#include <string>

#include "pc/platform_parts.h"

namespace pc::platform {
namespace {

// clang-format off
EM_JS(int, node_pid, (), { return process.pid; });

EM_JS(int, node_gone, (double pid), {
  try {
    process.kill(pid, 0);
    return 0;
  } catch (e) {
    return e.code === "ESRCH" ? 1 : 0;
  }
});

// 0, or the errno number of the failure (EEXIST 20, others as EMLINK 34).
EM_JS(int, node_link, (const char* from, const char* to), {
  try {
    require("fs").linkSync(UTF8ToString(from), UTF8ToString(to));
    return 0;
  } catch (e) {
    return e.code === "EEXIST" ? 20 : 34;
  }
});

EM_JS(int, node_sync_fd, (int fd), {
  try {
    require("fs").fsyncSync(FS.getStream(fd).nfd);
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, node_sync_folder, (const char* name), {
  const fs = require("fs");
  const path = UTF8ToString(name);
  const slash = path.lastIndexOf("/");
  let fd;
  try {
    fd = fs.openSync(slash < 0 ? "." : path.slice(0, slash + 1), "r");
    fs.fsyncSync(fd);
    return 1;
  } catch (e) {
    return e.code === "EINVAL" || e.code === "EISDIR" ? 1 : 0;
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
});

EM_JS(void, node_stop_point, (const char* step), {
  const name = UTF8ToString(step);
  if (process.env.TAVO_STOP_AT === name) process.kill(process.pid, "SIGKILL");
  const steps = (process.env.TAVO_PAUSE_AT || "").split(",");
  if (steps.includes(name)) {
    // Each step of the list once: the run goes on when it is continued.
    steps.splice(steps.indexOf(name), 1);
    process.env.TAVO_PAUSE_AT = steps.join(",");
    process.kill(process.pid, "SIGSTOP");
  }
});

EM_JS(void, node_sleep, (unsigned ms), {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
});
// clang-format on

}  // namespace

namespace parts {

std::string holder_text() {
  return std::to_string(node_pid()) + "\n";
}

bool holder_gone(const std::string&, long pid, bool) {
  return process_gone(pid);
}

bool process_gone(long pid) {
  return node_gone(double(pid));
}

bool hold_lock_file(int) {
  return true;  // node has no file locks
}

int exchange_files(const char*, const char*) {
  errno = ENOSYS;  // node's file system has no such call
  return -1;
}

int link_file(const char* from, const char* to) {
  int e = node_link(from, to);
  if (e == 0) return 0;
  errno = e == 20 ? EEXIST : EMLINK;
  return -1;
}

bool sync_file(int fd) {
  return node_sync_fd(fd);
}

bool sync_folder(const char* name) {
  return node_sync_folder(name);
}

void stop_point(const char* step) {
  node_stop_point(step);
}

}  // namespace parts

void sleep_ms(unsigned ms) {
  node_sleep(ms);
}

}  // namespace pc::platform
