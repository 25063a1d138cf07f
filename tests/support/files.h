// Scratch directories, environment variables and child processes for tests, the same on
// every platform the tests run on.
#pragma once

#include <filesystem>
#include <string>

namespace test {

// A new empty directory under the system's temporary one, its name starting with stem.
std::filesystem::path make_temp_dir(const std::string& stem);

// A new temporary directory for the object's life, removed with everything in it after;
// with enter, the current directory meanwhile (the old one is the current one again after).
class TempDir {
 public:
  explicit TempDir(const std::string& stem, bool enter = false);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_, old_;
};

// Sets the environment variable name to value, or removes it when value is null.
void set_env(const char* name, const char* value);

// Runs this test program again in a child process, with the same current directory, to
// run the one test `test_name` (Suite.Case) with child_arg() giving arg there. The child's
// exit status, -1 when it could not run.
int run_child(const std::string& test_name, const std::string& arg);
// In a child of run_child, its arg; else null (a child test skips itself then).
const char* child_arg();

}  // namespace test
