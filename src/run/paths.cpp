#include "run/paths.h"

#include <exception>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#endif

namespace host {

std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

FILE* open_file(const std::string& utf8, const char* mode) {
#ifdef _WIN32
  std::string m = mode;
  if (m.find('x') != std::string::npos) {
    // msvcrt's fopen knows no "x": created here or not at all, by the descriptor's call.
    int fd = _wopen(path_of(utf8).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                    _S_IREAD | _S_IWRITE);
    FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !f) _close(fd);
    return f;
  }
  std::wstring wide_mode(m.begin(), m.end());
  return _wfopen(path_of(utf8).c_str(), wide_mode.c_str());
#else
  return std::fopen(utf8.c_str(), mode);
#endif
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
#ifdef _WIN32
  int n = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
    std::vector<std::string> args;
    try {
      for (int i = 0; i < n; ++i) args.push_back(utf8_of(std::filesystem::path(wide[i])));
    } catch (const std::exception&) {
      n = -1;  // not UTF-16 (a lone surrogate): the code page's arguments, then
    }
    LocalFree(wide);
    if (n == argc) return args;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace host
