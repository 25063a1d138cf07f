/*
 * Carries text between UTF-8 strings and the platform's paths, files and program arguments. On
 * Windows, file names and the command line pass through wide characters; elsewhere open_file and
 * utf8_arguments use the bytes as given.
 */
#include "host/paths.h"

#include <exception>

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#endif

namespace host {

std::filesystem::path path_of(const std::string& utf8) {
  // The char8_t string makes the path constructor read the bytes as UTF-8, whatever the code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

FILE* open_file(const std::string& utf8, const char* mode) {
#ifdef _WIN32
  std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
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
    // A count other than argc, including the -1 set above, falls through to argv.
    if (n == argc) return args;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace host
