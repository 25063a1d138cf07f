// The Windows variant, whole: files by CreateFileW, held by lock files that the system
// removes with their handles (or the process), and by share modes; the local time by
// GetLocalTime; waits by Sleep; the console through CONOUT$. File names come in as UTF-8
// and go to the wide calls.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/platform.h"

namespace pc::platform {
namespace {

Error error = Error::none;

// Standard streams carry bytes as they are: "\n" stays one byte, as on every other host.
const bool binary_streams = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

Error error_of(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Error::not_found;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Error::exists;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Error::held;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return Error::device;
    default:
      return Error::other;
  }
}

// r, with the error noted when failed.
template <typename T>
T noted(T r, bool failed) {
  if (failed) error = error_of(GetLastError());
  return r;
}

// The UTF-8 name as UTF-16; false for bytes that are not UTF-8.
bool wide(const char* name, std::wstring* out) {
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (n <= 0) return false;
  out->resize(size_t(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, out->data(), n);
  out->pop_back();  // the terminator, which std::wstring keeps itself
  return true;
}

// Every open is held by its lock file NAME.lck, made new, opened by nobody else (share
// mode 0) and removed by the system when its handle closes, however the process ends. A
// lock file that opens has no Windows holder: it is another system's (the native and node
// builds on one folder) or one that a killed session left, judged by what it says (see
// foreign_lock_stale). A new file (create_new, create) is written as NAME.new under the lock,
// flushed, and moved to its name at its close: the name never shows a part of a file. What
// a holder killed on the way left (NAME.new, the temporary files of the other builds) goes
// when the next holder takes the lock.
struct File {
  HANDLE handle = nullptr;     // null: a free number
  HANDLE lock = nullptr;       // null: a read where no lock file can be made
  std::wstring name;           // the file's own name
  bool is_new = false;         // written as NAME.new, which takes the name at the close
  bool replaces = false;       // create: the new file may replace one of that name
  bool written = false;        // a write to it succeeded
  bool short_written = false;  // a write to it failed or fell short
};
std::vector<File> files;  // by handle number

File* file_of(int file) {
  if (file < 0 || size_t(file) >= files.size() || !files[size_t(file)].handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &files[size_t(file)];
}

int number_for(const File& f) {
  for (size_t i = 0; i < files.size(); i++)
    if (!files[i].handle) {
      files[i] = f;
      return int(i);
    }
  files.push_back(f);
  return int(files.size() - 1);
}

// Test hooks: the process ends at once, as a kill ends it, at the step that the
// environment variable TAVO_STOP_AT names; it waits at the first step that TAVO_PAUSE_AT
// names, while the file STEP.paused that it makes in the current folder is there (a
// Windows program cannot stop itself as a signal stops the others).
void stop_point(const char* step) {
  static const char* at = std::getenv("TAVO_STOP_AT");
  static const char* pause = std::getenv("TAVO_PAUSE_AT");
  if (at && std::strcmp(at, step) == 0) TerminateProcess(GetCurrentProcess(), 137);
  if (pause && std::strcmp(pause, step) == 0) {
    pause = nullptr;  // once
    std::string marker = std::string(step) + ".paused";
    HANDLE h = CreateFileA(marker.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    while (GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(20);
  }
}

// What killed holders left beside name: its new file, the lock breakers and the temporary
// lock files of the other builds (NAME.lck.brk, NAME.lck.PID.brk, NAME.lck.PID.new), and
// the new files of its stem's other files (TAVO1316.SCO: TAVO1316*) that nobody holds: a
// file written once under a name of its own (an entry's kept recording) is never opened
// again. Under name's lock only.
void sweep(const std::wstring& name) {
  DeleteFileW((name + L".new").c_str());
  DeleteFileW((name + L".lck.brk").c_str());
  size_t slash = name.find_last_of(L"\\/");
  std::wstring folder = slash == std::wstring::npos ? L"" : name.substr(0, slash + 1);
  std::wstring base = name.substr(folder.size()), stem = base.substr(0, base.find(L'.'));
  WIN32_FIND_DATAW found;
  HANDLE search;
  for (const wchar_t* left : {L".lck.*.new", L".lck.*.brk"}) {
    search = FindFirstFileW((name + left).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do DeleteFileW((folder + found.cFileName).c_str());
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  search = FindFirstFileW((folder + stem + L"*.new").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring file = found.cFileName;
    if (file.size() < 4 || file.compare(file.size() - 4, 4, L".new") != 0 ||
        file.find(L".lck.") != std::wstring::npos)
      continue;
    std::wstring other = folder + file.substr(0, file.size() - 4);
    if (other == name) continue;
    HANDLE hold =
        CreateFileW((other + L".lck").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (hold == INVALID_HANDLE_VALUE) continue;  // its holder is there
    DeleteFileW((folder + file).c_str());
    CloseHandle(hold);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Up to 512 bytes of a small file, or "" when it cannot be read.
std::string read_small(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "";
  char buf[512];
  DWORD got = 0;
  bool ok = ReadFile(f, buf, sizeof buf, &got, nullptr);
  CloseHandle(f);
  return ok ? std::string(buf, got) : "";
}

// Where this Windows runs on a system that shows its processes in /proc (Wine shows the
// system's root as drive Z:): "PID START" of a process there ("self": this one), and the
// boot's id; "" where that cannot be seen.
std::string system_process(const std::string& pid) {
  std::string stat = read_small(L"Z:\\proc\\" + std::wstring(pid.begin(), pid.end()) + L"\\stat");
  size_t at = stat.rfind(')');  // the command name may hold spaces and parentheses
  for (int field = 2; at != std::string::npos && field < 22; ++field) at = stat.find(' ', at + 1);
  if (at == std::string::npos) return "";
  std::string start = stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
  return stat.substr(0, stat.find(' ')) + " " + start;
}

std::string system_boot() {
  std::string id = read_small(L"Z:\\proc\\sys\\kernel\\random\\boot_id");
  return id.substr(0, id.find('\n'));
}

// The lock file text: where the system beneath is seen, this process as that system's
// builds name their holders ("PID since START BOOT"), which they and this build can look
// at; else "PID windows", which only another Windows copy could.
std::string lock_text() {
  static const std::string text = [] {
    std::string self = system_process("self"), boot = system_boot();
    if (self.find(' ') != std::string::npos && !boot.empty()) {
      size_t space = self.find(' ');
      return self.substr(0, space) + " since" + self.substr(space) + " " + boot + "\n";
    }
    return std::to_string(GetCurrentProcessId()) + " windows\n";
  }();
  return text;
}

// A lock file that no Windows holder has open: another system's (the native and node
// builds on one folder) or one that a killed session left. One that names its holder as
// "PID[ flock] since START BOOT" is stale when that process is seen gone or another has
// its id (one that names only its id, when no process has it); one whose holder cannot be
// seen is honoured until it has stayed unchanged for longer than any hold lasts, as an
// empty one is.
bool foreign_lock_stale(HANDLE lock) {
  char buf[256];
  DWORD got = 0;
  std::string text = ReadFile(lock, buf, sizeof buf, &got, nullptr) ? std::string(buf, got) : "";
  size_t since = text.find(" since ");
  std::string pid = text.substr(0, text.find_first_of(" \n"));
  std::string start_boot = since == std::string::npos ? "" : text.substr(since + 7);
  std::string boot = system_boot();
  bool digits =
      !pid.empty() && pid.size() < 10 && pid.find_first_not_of("0123456789") == std::string::npos;
  bool named = digits && start_boot.find(' ') != std::string::npos && text.back() == '\n';
  bool pid_only = digits && (text == pid + "\n" || text == pid + " flock\n");
  if (pid_only && !boot.empty()) return system_process(pid).empty();  // an older build's
  if (named && !boot.empty()) {
    std::string start = start_boot.substr(0, start_boot.find(' '));
    std::string their_boot = start_boot.substr(start.size() + 1);
    their_boot.pop_back();
    std::string seen = system_process(pid);
    return their_boot != boot || seen != pid + " " + start;
  }
  constexpr ULONGLONG stale_after = 3ull * 10000000;  // 3 s in units of 100 ns
  FILETIME written, now;
  if (!GetFileTime(lock, nullptr, nullptr, &written)) return false;
  GetSystemTimeAsFileTime(&now);
  auto value = [](FILETIME t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return value(now) >= value(written) && value(now) - value(written) >= stale_after;
}

// The lock of name, or null with the last error set (a sharing violation: held).
HANDLE lock_take(const std::wstring& name) {
  const std::wstring path = name + L".lck";
  for (int attempt = 0; attempt < 3; ++attempt) {
    HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
      std::string text = lock_text();
      DWORD put;
      WriteFile(lock, text.data(), DWORD(text.size()), &put, nullptr);
      stop_point("lock-written");
      stop_point("lock-linked");
      sweep(name);
      stop_point("lock-taken");
      return lock;
    }
    DWORD e = GetLastError();
    bool there = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ||
                 GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!there) return nullptr;  // refused by the folder
    // A Windows holder has it open and refuses this open (or is removing it: access
    // denied); a lock file that opens is another system's or a killed session's.
    HANDLE other = CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) continue;
    if (other == INVALID_HANDLE_VALUE) break;
    if (!foreign_lock_stale(other)) {
      CloseHandle(other);
      break;
    }
    stop_point("lock-judged");
    // Removed by its handle: the very file judged, not whatever has the name by then.
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(other, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(other);
    stop_point("lock-broken");
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return nullptr;
}

// Ends the hold of f, whose handle is closed; false when a new file could not take its
// name.
bool finish(File& f) {
  bool ok = true;
  if (f.is_new) {
    std::wstring tmp = f.name + L".new";
    ok = !f.short_written;
    if (ok) {
      stop_point("new-written");
      DWORD flags = MOVEFILE_WRITE_THROUGH | (f.replaces ? MOVEFILE_REPLACE_EXISTING : 0);
      // A name taken meanwhile by a copy that takes no lock files: that copy's file stays.
      ok =
          MoveFileExW(tmp.c_str(), f.name.c_str(), flags) || GetLastError() == ERROR_ALREADY_EXISTS;
      if (ok) stop_point("new-linked");
    }
    DWORD e = GetLastError();
    DeleteFileW(tmp.c_str());
    SetLastError(e);
  }
  if (f.lock) CloseHandle(f.lock);  // the lock file goes with it
  return ok;
}

}  // namespace

int open(const char* name, Open how) {
  File f;
  if (!wide(name, &f.name)) {
    error = Error::other;
    return -1;
  }
  f.lock = lock_take(f.name);
  // Readers keep each other out for the moment of a read only (a font, a palette): one
  // waits that long before it is refused.
  for (int i = 0;
       !f.lock && GetLastError() == ERROR_SHARING_VIOLATION && how == Open::read && i < 50; ++i) {
    Sleep(2);
    f.lock = lock_take(f.name);
  }
  // A folder where no lock file can be made: no holder writes there either, so a reader
  // needs none (fonts and palettes may come from a folder of the system).
  DWORD refused = f.lock ? 0 : GetLastError();
  bool unwritable = refused == ERROR_ACCESS_DENIED || refused == ERROR_WRITE_PROTECT;
  if (!f.lock && !(how == Open::read && unwritable)) return noted(-1, true);
  f.is_new = how == Open::create_new || how == Open::create;
  f.replaces = how == Open::create;
  if (how == Open::create_new && GetFileAttributesW(f.name.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (f.lock) CloseHandle(f.lock);
    error = Error::exists;
    return -1;
  }
  // The share modes hold the file too, against openers that take no lock files: a reader
  // lets other readers in, every other opener nobody.
  DWORD access = how == Open::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD share = how == Open::read ? FILE_SHARE_READ : 0;
  DWORD disposition = f.is_new ? CREATE_ALWAYS : OPEN_EXISTING;
  f.handle = CreateFileW(f.is_new ? (f.name + L".new").c_str() : f.name.c_str(), access, share,
                         nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f.handle == INVALID_HANDLE_VALUE) {
    noted(0, true);
    f.is_new = false;
    finish(f);
    return -1;
  }
  return number_for(f);
}

int read(int file, void* buf, unsigned n) {
  File* f = file_of(file);
  DWORD got = 0;
  bool ok = f && ReadFile(f->handle, buf, n, &got, nullptr);
  return noted(ok ? int(got) : -1, !ok);
}

int write(int file, const void* buf, unsigned n) {
  File* f = file_of(file);
  DWORD put = 0;
  bool ok = f && WriteFile(f->handle, buf, n, &put, nullptr);
  if (f) {
    f->short_written = f->short_written || !ok || put != n;
    f->written = f->written || put > 0;
  }
  if (put > 0) stop_point("written");
  return noted(ok ? int(put) : -1, !ok);
}

bool seek_start(int file) {
  File* f = file_of(file);
  LARGE_INTEGER zero{};
  bool ok = f && SetFilePointerEx(f->handle, zero, nullptr, FILE_BEGIN);
  return noted(ok, !ok);
}

bool close(int file) {
  File* found = file_of(file);
  if (!found) return noted(false, true);
  File f = *found;
  *found = File{};
  stop_point("closing");
  // What was written is on the disk before the hold ends (or the name is taken).
  bool ok = !f.written || FlushFileBuffers(f.handle);
  ok = CloseHandle(f.handle) && ok;
  f.short_written = f.short_written || !ok;  // a new file not on the disk takes no name
  ok = finish(f) && ok;
  return noted(ok, !ok);
}

bool remove(const char* name) {
  std::wstring path;
  bool ok = wide(name, &path) && DeleteFileW(path.c_str());
  return noted(ok, !ok);
}

// The file's attributes, or INVALID_FILE_ATTRIBUTES.
static DWORD attributes(const char* name) {
  std::wstring path;
  return wide(name, &path) ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
}

// Another opener holds the name's lock file while the new file is not yet under the name
// (it takes the name at its close): the file exists for the program, as a created file
// does on DOS.
static bool being_made(const char* name) {
  std::wstring path;
  if (!wide(name, &path)) return false;
  HANDLE lock = CreateFileW((path + L".lck").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED;  // a Windows holder's
  }
  bool live = !foreign_lock_stale(lock);
  CloseHandle(lock);
  return live;
}

bool exists(const char* name) {
  return attributes(name) != INVALID_FILE_ATTRIBUTES || being_made(name);
}

bool read_write_allowed(const char* name) {
  DWORD a = attributes(name);
  if (a == INVALID_FILE_ATTRIBUTES) return being_made(name);  // made for reading and writing
  return !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY));
}

Error last_error() {
  return error;
}

uint32_t local_ms_of_day() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return uint32_t((t.wHour * 3600 + t.wMinute * 60 + t.wSecond) * 1000 + t.wMilliseconds);
}

void sleep_ms(unsigned ms) {
  Sleep(ms);
}

void console_write(const char* s, size_t n) {
  static HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD put = 0;
  if (console == INVALID_HANDLE_VALUE || !WriteFile(console, s, DWORD(n), &put, nullptr)) {
    std::fwrite(s, 1, n, stderr);
    std::fflush(stderr);
  }
}

int console_read_key() {
  std::fflush(stdout);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  bool console = GetConsoleMode(in, &saved);
  if (console) SetConsoleMode(in, saved & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  unsigned char c = 0;
  DWORD got = 0;
  bool ok = ReadFile(in, &c, 1, &got, nullptr) && got == 1;
  if (console) SetConsoleMode(in, saved);
  // A console gives Enter as CR, which a terminal hands over as LF.
  if (ok && console && c == '\r') c = '\n';
  return ok ? c : -1;
}

}  // namespace pc::platform
