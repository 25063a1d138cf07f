// The Windows variant, whole: files by CreateFileW, held through its share modes, so that
// a hold is taken with the open itself and ends with the handle (or the process); the
// local time by GetLocalTime; waits by Sleep; the console through CONOUT$. File names
// come in as UTF-8 and go to the wide calls.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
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

// Open files by handle number: the number is the index, a closed slot is null.
std::vector<HANDLE> files;

HANDLE handle_of(int file) {
  if (file < 0 || size_t(file) >= files.size() || !files[size_t(file)]) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return files[size_t(file)];
}

int number_for(HANDLE h) {
  for (size_t i = 0; i < files.size(); i++)
    if (!files[i]) {
      files[i] = h;
      return int(i);
    }
  files.push_back(h);
  return int(files.size() - 1);
}

}  // namespace

int open(const char* name, Open how) {
  std::wstring path;
  if (!wide(name, &path)) {
    error = Error::other;
    return -1;
  }
  // The share mode is the hold: a reader lets other readers in, every other opener lets
  // nobody in. Deletion is shared, so that a held file can be removed or replaced by name
  // as on the other hosts.
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = FILE_SHARE_DELETE;
  DWORD disposition = OPEN_EXISTING;
  switch (how) {
    case Open::read:
      access = GENERIC_READ;
      share |= FILE_SHARE_READ;
      break;
    case Open::update:
      break;
    case Open::create_new:
      disposition = CREATE_NEW;  // created held: no other opener can come in between
      break;
    case Open::create:
      disposition = OPEN_ALWAYS;
      break;
  }
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return noted(-1, true);
  // Emptied only once held: a file held by another opener keeps its bytes.
  if (how == Open::create && !SetEndOfFile(h)) {
    noted(0, true);
    CloseHandle(h);
    return -1;
  }
  return number_for(h);
}

int read(int file, void* buf, unsigned n) {
  HANDLE h = handle_of(file);
  DWORD got = 0;
  bool ok = h && ReadFile(h, buf, n, &got, nullptr);
  return noted(ok ? int(got) : -1, !ok);
}

int write(int file, const void* buf, unsigned n) {
  HANDLE h = handle_of(file);
  DWORD put = 0;
  bool ok = h && WriteFile(h, buf, n, &put, nullptr);
  return noted(ok ? int(put) : -1, !ok);
}

bool seek_start(int file) {
  HANDLE h = handle_of(file);
  LARGE_INTEGER zero{};
  bool ok = h && SetFilePointerEx(h, zero, nullptr, FILE_BEGIN);
  return noted(ok, !ok);
}

bool close(int file) {
  HANDLE h = handle_of(file);
  if (h) files[size_t(file)] = nullptr;
  bool ok = h && CloseHandle(h);  // the hold goes with the handle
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

bool exists(const char* name) {
  return attributes(name) != INVALID_FILE_ATTRIBUTES;
}

bool read_write_allowed(const char* name) {
  DWORD a = attributes(name);
  return a != INVALID_FILE_ATTRIBUTES &&
         !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY));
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
