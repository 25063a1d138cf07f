// The variant for the web page. The program's files live in the page's memory file system
// (the current directory is /scores) and are kept, one record per file, in the page's
// IndexedDB, so that they outlast the page; every page of the same origin shares them.
// Holds are the Web Locks API's locks, one per file name, which every page of the origin
// sees: an exclusive hold is an exclusive lock, a shared hold a shared one. A hold is only
// tried (ifAvailable), never waited for: a file held by another page fails to open, as
// another opener's hold makes an open fail on any other platform.
//
// Each open first brings the file's stored record into the page, whether or not the hold
// is had, so that the page sees whether the file exists (a file held by another page
// exists). Each close of a file written to stores it back before the hold ends,
// in one transaction with the file's whole content and strict durability. A new file is
// stored only at its close, and only when every write to it succeeded and it holds
// something: no page ever finds an empty or partial record. While it is being made, its
// hold keeps other pages out, which see the name as taken (below). Records are per file, not one
// snapshot of the folder, so that no page ever undoes another page's change to another file.
// Without the Web Locks API (browsers offer it only to secure pages) no file is opened at all. The
// waits on the locks and the database suspend the program (Asyncify).
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "pc/platform_parts.h"

namespace pc::platform {
namespace {

// clang-format off
// The file store of the page: one IndexedDB database, opened once.
EM_JS(void, store_setup, (), {
  if (Module.tavoStore) return;
  Module.tavoStore = new Promise(function(resolve, reject) {
    var request = indexedDB.open("tavo", 1);
    request.onupgradeneeded = function() { request.result.createObjectStore("files"); };
    request.onsuccess = function() { resolve(request.result); };
    request.onerror = function() { reject(request.error); };
  });
  Module.tavoHolds = {};
  Module.tavoNextHold = 1;
});

// Brings the stored file name into the page's file system, or removes the page's copy
// when none is stored. 1: stored, 2: none stored, 0: the store cannot be read.
EM_ASYNC_JS(int, store_load, (const char* path), {
  var name = UTF8ToString(path);
  try {
    var db = await Module.tavoStore;
    var data = await new Promise(function(resolve, reject) {
      var request = db.transaction("files").objectStore("files").get(name);
      request.onsuccess = function() { resolve(request.result); };
      request.onerror = function() { reject(request.error); };
    });
    if (data === undefined) {
      if (FS.analyzePath(name).exists) FS.unlink(name);
      return 2;
    }
    FS.writeFile(name, data);
    return 1;
  } catch (e) {
    console.error("tavo: cannot read " + name + " from the page's storage", e);
    return 0;
  }
});

// Stores the page's copy of the file name, or removes the record when there is none.
// 1 on success, 0 when the store cannot be written.
EM_ASYNC_JS(int, store_save, (const char* path), {
  var name = UTF8ToString(path);
  try {
    var db = await Module.tavoStore;
    var data = FS.analyzePath(name).exists ? FS.readFile(name) : undefined;
    await new Promise(function(resolve, reject) {
      var t = db.transaction("files", "readwrite", {durability: "strict"});
      var files = t.objectStore("files");
      if (data === undefined) files.delete(name); else files.put(data, name);
      t.oncomplete = function() { resolve(); };
      t.onerror = function() { reject(t.error); };
      t.onabort = function() { reject(t.error); };
    });
    return 1;
  } catch (e) {
    console.error("tavo: cannot store " + name + " in the page's storage", e);
    return 0;
  }
});

// Takes the lock of name if no page holds it (shared: with other shared holders only).
// The hold's number, 0 when another page holds the lock, -1 when the page has no locks
// (the Web Locks API is only offered to pages from disk, from this machine or over https).
EM_ASYNC_JS(int, lock_try, (const char* path, int shared), {
  var name = "tavo:" + UTF8ToString(path);
  if (!navigator.locks) {
    console.error("tavo: this page cannot hold its score files: the browser offers no " +
                  "locks here (open it from disk, from this machine or over https)");
    return -1;
  }
  return await new Promise(function(resolve) {
    navigator.locks.request(name, {mode: shared ? "shared" : "exclusive", ifAvailable: true},
                            function(lock) {
      if (!lock) {
        resolve(0);
        return undefined;
      }
      var id = Module.tavoNextHold++;
      return new Promise(function(release) {
        Module.tavoHolds[id] = release;
        resolve(id);
      });
    });
  });
});

EM_JS(void, lock_release, (int id), {
  var release = Module.tavoHolds[id];
  delete Module.tavoHolds[id];
  if (release) release();
});

EM_ASYNC_JS(void, page_sleep, (unsigned ms), {
  await new Promise(function(resolve) { setTimeout(resolve, ms); });
});
// clang-format on

struct Hold {
  std::string name;
  int lock;
  bool writes;
  bool is_new;  // create_new, create: stored only whole
};
std::map<int, Hold> holds;  // open descriptor -> its file and lock

int flags_of(Open how) {
  switch (how) {
    case Open::read:
      return O_RDONLY;
    case Open::update:
      return O_RDWR;
    case Open::create_new:
      return O_RDWR | O_CREAT | O_EXCL;
    case Open::create:
      return O_RDWR | O_CREAT | O_TRUNC;
  }
  return -1;
}

}  // namespace

namespace parts {

int open_held(const char* name, Open how) {
  int flags = flags_of(how);
  if (flags < 0) {
    errno = EINVAL;
    return -1;
  }
  store_setup();
  int lock = lock_try(name, how == Open::read);
  if (lock < 0) {  // no hold can be had: the file is never opened unheld
    errno = EIO;
    return -1;
  }
  int stored = store_load(name);
  if (!stored) {
    if (lock) lock_release(lock);
    errno = EIO;
    return -1;
  }
  if (!lock) {
    // Another page holds the name: its file exists, or is being made and not yet stored.
    // An empty copy stands for it here, so that the name is seen as taken.
    if (stored == 2) ::close(::open(name, O_WRONLY | O_CREAT, 0644));
    errno = EWOULDBLOCK;
    return -1;
  }
  int fd = ::open(name, flags, 0644);
  if (fd < 0) {
    int e = errno;
    lock_release(lock);
    errno = e;
    return -1;
  }
  holds[fd] = {name, lock, how != Open::read, how == Open::create_new || how == Open::create};
  return fd;
}

bool close_held(int fd, bool written, bool whole) {
  auto it = holds.find(fd);
  if (it == holds.end()) return ::close(fd) == 0;
  Hold hold = it->second;
  holds.erase(it);
  struct stat sb;
  bool ok = ::close(fd) == 0;
  if (hold.is_new && (!ok || !whole || ::stat(hold.name.c_str(), &sb) != 0 || sb.st_size == 0)) {
    store_load(hold.name.c_str());  // the page's copy goes back to what is stored
    ok = false;
  } else if (hold.writes && (written || hold.is_new) && !store_save(hold.name.c_str())) {
    store_load(hold.name.c_str());
    ok = false;
  }
  lock_release(hold.lock);
  return ok;
}

void stop_point(const char*) {}

// A name another page holds shows as an empty copy here once an open met its hold (above).
bool being_made(const char*) {
  return false;
}

bool removed(const char* name) {
  if (store_save(name)) return true;  // no copy left: the record goes
  errno = EIO;
  return false;
}

}  // namespace parts

void sleep_ms(unsigned ms) {
  page_sleep(ms);
}

}  // namespace pc::platform
