/*
 * Finds the folder for the game's files from the environment or the system, creates it and makes
 * it the process's current directory. Because enter_data_dir moves the base of relative names,
 * name_from_here has to be called on a file name before it, not after.
 */
#include "run/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "run/paths.h"

#ifdef _WIN32
#include <shlobj.h>
#endif

namespace host {

namespace fs = std::filesystem;

std::string default_data_dir() {
#ifdef _WIN32
  // The per-user application data folder, where SDL_GetPrefPath("", "tavo") also points.
  wchar_t appdata[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appdata) != S_OK)
    return "";
  return utf8_of(fs::path(appdata) / "tavo");
#else
  return xdg_folder("XDG_DATA_HOME", ".local/share");
#endif
}

std::string xdg_folder(const char* variable, const char* under_home) {
  const char* xdg = std::getenv(variable);
  // An empty or relative value counts as unset and falls through to HOME.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tavo";
  // A relative HOME would name a folder from wherever the program was started.
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/" + under_home + "/tavo";
  return "";
}

bool enter_data_dir(const std::string& dir, std::string* error) {
  std::string path = dir.empty() ? default_data_dir() : dir;
  if (path.empty()) {
#ifdef _WIN32
    *error = "no data directory: the application data folder is unknown";
#else
    *error = "no data directory: neither XDG_DATA_HOME nor HOME is set to an absolute path";
#endif
    return false;
  }
  std::error_code ec;
  fs::create_directories(path_of(path), ec);
  // Skipped when creating failed, so that ec still holds that first reason for the message below.
  // A folder that exists already sets no error.
  if (!ec) fs::current_path(path_of(path), ec);
  if (ec) {
    *error = "cannot use the data directory " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool name_from_here(std::string* file, std::string* error) {
  std::error_code ec;
  // Works on the text alone, so the file need not exist yet.
  fs::path path = fs::absolute(path_of(*file), ec);
  if (ec) {
    *error = "cannot name " + *file + " from the current directory: " + ec.message();
    return false;
  }
  *file = utf8_of(path);
  return true;
}

}  // namespace host
