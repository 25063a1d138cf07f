/*
 * Ends the process on a failed property, and writes, reads, lists and clears files relative to the
 * current directory, so results depend on where the process stands.
 */
#include "check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {

void violated(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, what);
  std::abort();
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  // Also catches a failed open, since writing to such a stream leaves it failed.
  FUZZ_CHECK(out.good());
}

void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  write_file(name, bytes.data(), bytes.size());
}

std::vector<uint8_t> read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // A missing file gives an empty vector, just as a file of zero bytes does.
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> files_here() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename().string());
  // Directory iteration order is unspecified, so sorting makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

void clear_here() {
  namespace fs = std::filesystem;
  for (const auto& e : fs::directory_iterator(".")) {
    // Windows removes no read-only file.
    fs::permissions(e, fs::perms::owner_write, fs::perm_options::add);
    // A subdirectory goes with all its contents.
    fs::remove_all(e);
  }
}

}  // namespace fuzz
