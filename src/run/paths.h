// File names as the program keeps them, UTF-8 on every host, and the calls that take them
// to the system: on Windows they become wide names (its narrow calls would take the
// local code page and lose what it cannot spell).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

std::filesystem::path path_of(const std::string& utf8);
std::string utf8_of(const std::filesystem::path& path);
// std::fopen of a UTF-8 name; "x" in mode (C11: create only a new file) on every host.
FILE* open_file(const std::string& utf8, const char* mode);
// The program's arguments in UTF-8 (Windows passes main() the local code page's).
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace host
