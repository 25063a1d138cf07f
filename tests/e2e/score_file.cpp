// score_file make FILE BLOCKS [T.R:NAME:SCORE:BLOCKS:SECONDS:BOARD | size:N]...
//   writes a score file of default entries (blocks BLOCKS) with the entries given set; a
//   NAME of 11 characters fills the terminator's byte too; size:N cuts the file to N bytes
//   or adds bytes 00, 01, 02, ... up to N.
// score_file show FILE BLOCKS
//   prints every whole entry as `T.R "NAME"TT SCORE BLOCKS SECONDS BOARD` (TT: the byte
//   after the name, in hex), then `size N`, `defaults N` (entries equal to the default
//   entry with BLOCKS), `falling` or `not falling T` for the first table out of order, and
//   `tail` with the bytes past the 81 entries in hex.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t entry_size = 21, file_size = 1701;

int32_t get32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}
int16_t get16(const uint8_t* p) {
  return int16_t(uint16_t(p[0] | p[1] << 8));
}
void put32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}
void put16(uint8_t* p, int v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(unsigned(v) >> 8);
}

void put_entry(uint8_t* e, const std::string& name, int32_t score, int blocks, int seconds,
               int board) {
  std::memset(e, ' ', 10);
  e[10] = 0;
  std::memcpy(e, name.data(), name.size() < 11 ? name.size() : 11);
  put32(e + 11, score);
  put16(e + 15, blocks);
  put16(e + 17, seconds);
  put16(e + 19, board);
}

int make(int argc, char** argv) {
  std::vector<uint8_t> image(file_size);
  int blocks = std::atoi(argv[3]);
  size_t size = file_size;
  for (size_t i = 0; i < 81; i++) put_entry(&image[i * entry_size], "..........", 0, blocks, 0, 0);
  for (int a = 4; a < argc; a++) {
    if (std::strncmp(argv[a], "size:", 5) == 0) {
      size = size_t(std::atol(argv[a] + 5));
      continue;
    }
    // T.R:NAME:SCORE:BLOCKS:SECONDS:BOARD
    std::vector<std::string> f;
    std::string s = argv[a];
    for (size_t at; (at = s.find(':')) != std::string::npos; s.erase(0, at + 1))
      f.push_back(s.substr(0, at));
    f.push_back(s);
    int t = 0, r = 0;
    if (f.size() != 6 || std::sscanf(f[0].c_str(), "%d.%d", &t, &r) != 2 || t < 0 || t > 8 ||
        r < 0 || r > 8) {
      std::fprintf(stderr, "score_file: bad entry %s\n", argv[a]);
      return 2;
    }
    put_entry(&image[size_t(t * 9 + r) * entry_size], f[1], int32_t(std::atol(f[2].c_str())),
              std::atoi(f[3].c_str()), std::atoi(f[4].c_str()), std::atoi(f[5].c_str()));
  }
  for (size_t i = file_size; i < size; i++) image.push_back(uint8_t(i - file_size));
  image.resize(size);
  std::ofstream(argv[2], std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return 0;
}

int show(const char* file, int16_t blocks) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "score_file: cannot read %s\n", file);
    return 1;
  }
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  size_t whole = bytes.size() < file_size ? bytes.size() / entry_size : 81;
  int defaults = 0;
  int out_of_order = -1;
  for (size_t i = 0; i < whole; i++) {
    const uint8_t* e = &bytes[i * entry_size];
    std::printf("%zu.%zu \"%.10s\"%02X %" PRId32 " %d %d %d\n", i / 9, i % 9,
                reinterpret_cast<const char*>(e), e[10], get32(e + 11), get16(e + 15),
                get16(e + 17), get16(e + 19));
    if (std::memcmp(e, "..........", 11) == 0 && get32(e + 11) == 0 && get16(e + 15) == blocks &&
        get16(e + 17) == 0 && get16(e + 19) == 0)
      defaults++;
    if (i % 9 != 0 && get32(e + 11) > get32(e - entry_size + 11) && out_of_order < 0)
      out_of_order = int(i / 9);
  }
  std::printf("size %zu\ndefaults %d\n", bytes.size(), defaults);
  if (out_of_order < 0)
    std::printf("falling\n");
  else
    std::printf("not falling %d\n", out_of_order);
  std::printf("tail");
  for (size_t i = file_size; i < bytes.size(); i++) std::printf(" %02X", bytes[i]);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "make") == 0) return make(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "show") == 0)
    return show(argv[2], int16_t(std::atoi(argv[3])));
  std::fputs(
      "usage: score_file make FILE BLOCKS [T.R:NAME:SCORE:BLOCKS:SECONDS:BOARD]...\n"
      "       score_file show FILE BLOCKS\n",
      stderr);
  return 2;
}
