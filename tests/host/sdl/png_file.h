// The size of a PNG file from its header.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

namespace test {

inline bool png_size(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  // After the 8-byte signature come the first chunk's length at 8 and its type at 12, so width and
  // height start at 16 and 20.
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
    return false;
  // High byte first, so 00 00 01 40 reads as 320.
  auto word = [&](int at) {
    return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | head[at + 3];
  };
  *width = word(16);
  *height = word(20);
  return true;
}

}  // namespace test
