/*
 * Makes scratch directories for tests and reruns this program for a single test in a child
 * process. The argument travels in an environment variable: run_child sets it, the child inherits
 * it and reads it through child_arg, and the parent then removes it. Environment and current
 * directory belong to the whole process, so changes to them reach beyond the caller.
 */
#include "support/files.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace test {

namespace fs = std::filesystem;

fs::path make_temp_dir(const std::string& stem) {
  std::random_device random;
  for (int tries = 0; tries < 100; tries++) {
    fs::path dir = fs::temp_directory_path() / (stem + "-" + std::to_string(random()));
    std::error_code ec;
    // False without an error means the name already exists, so a directory made by someone else is
    // not returned; another number is tried.
    if (fs::create_directory(dir, ec)) return dir;
  }
  throw std::runtime_error("test: cannot make a temporary directory " + stem);
}

TempDir::TempDir(const std::string& stem, bool enter) : dir_(make_temp_dir(stem)) {
  if (enter) {
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // An empty old_ means the directory was not entered. Leaving comes first because Windows cannot
  // remove a process's current directory.
  if (!old_.empty()) fs::current_path(old_, ignored);
  // Windows removes no read-only file.
  for (auto i = fs::recursive_directory_iterator(dir_, ignored); i != fs::end(i);
       i.increment(ignored))
    fs::permissions(i->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}

constexpr const char* child_variable = "TAVO_TEST_CHILD";

void set_env(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");  // an empty value removes it
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

const char* child_arg() {
  const char* arg = std::getenv(child_variable);
  // An empty value counts as unset, so run_child with an empty arg gives null in the child.
  return arg && arg[0] ? arg : nullptr;
}

int run_child(const std::string& test_name, const std::string& arg) {
  set_env(child_variable, arg.c_str());
  std::string filter = "--gtest_filter=" + test_name;
  int status = -1;
#ifdef _WIN32
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) > 0) {
    // The spawn call joins argv with spaces, so an unquoted path containing a space would split
    // into two arguments.
    std::wstring quoted = L"\"" + std::wstring(self) + L"\"";
    std::wstring wide_filter(filter.begin(), filter.end());
    const wchar_t* argv[] = {quoted.c_str(), wide_filter.c_str(), nullptr};
    status = int(_wspawnv(_P_WAIT, self, argv));
  }
#else
  std::string self = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid;
  int wait_status;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) == 0 &&
      waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
    status = WEXITSTATUS(wait_status);
#endif
  set_env(child_variable, nullptr);
  return status;
}

}  // namespace test
