/*
 * Picks the per-user folder, makes it the current directory and turns relative file names into
 * absolute ones. Entering the folder changes what a relative name means, so a name given from the
 * starting directory has to pass through name_from_here before enter_data_dir is called.
 */
#include "host/data_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

std::string default_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tavo";
  // A relative HOME would name a folder from wherever the program was started.
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/tavo";
  return "";
}

bool enter_data_dir(const std::string& dir, std::string* error) {
  std::string path = dir.empty() ? default_data_dir() : dir;
  if (path.empty()) {
    *error = "no data directory: neither XDG_DATA_HOME nor HOME is set to an absolute path";
    return false;
  }
  std::error_code ec;
  // A directory that already exists is no error. ec is tested before the next call, which would
  // otherwise overwrite the first failure.
  fs::create_directories(path, ec);
  if (!ec) fs::current_path(path, ec);
  if (ec) {
    *error = "cannot use the data directory " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool name_from_here(std::string* file, std::string* error) {
  std::error_code ec;
  fs::path path = fs::absolute(*file, ec);
  if (ec) {
    *error = "cannot name " + *file + " from the current directory: " + ec.message();
    return false;
  }
  *file = path.string();
  return true;
}

}  // namespace host
