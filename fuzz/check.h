// What every fuzz target shares: the check that ends the run, and files in the private
// current directory that test::Machine moves the process into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A property that must hold for every input; a violation aborts, so the fuzzer keeps the
// input that broke it.
#define FUZZ_CHECK(cond) ((cond) ? void(0) : fuzz::violated(__FILE__, __LINE__, #cond))

namespace fuzz {

[[noreturn]] void violated(const char* file, int line, const char* what);

void write_file(const std::string& name, const uint8_t* data, size_t size);
void write_file(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& name);
// The names of the files in the current directory, sorted.
std::vector<std::string> files_here();
// Removes every file of the current directory, so that each input starts from nothing.
void clear_here();

}  // namespace fuzz
