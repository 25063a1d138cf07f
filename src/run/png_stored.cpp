// A PNG whose image data is a stored (uncompressed) deflate stream: for builds without a
// PNG library. Larger files than a compressed PNG, the same pixels.
#include <array>
#include <cstdio>

#include "run/paths.h"
#include "run/png.h"

namespace host {
namespace {

const std::array<uint32_t, 256>& crc_table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// One chunk: length, type, data, and the CRC-32 of type and data.
void chunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size()));
  const size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < out.size(); ++i) crc = crc_table()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
  put32(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<uint8_t> encode_png_stored(const Picture& picture) {
  // The scan lines, each after filter byte 0 (none).
  const size_t row = size_t(picture.width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    const uint8_t* from = picture.rgb.data() + size_t(y) * row;
    raw.insert(raw.end(), from, from + row);
  }

  // A zlib stream of stored blocks of at most 65535 bytes, then the Adler-32 of the data.
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    z.push_back(at + n == raw.size() ? 1 : 0);  // BFINAL on the last block, BTYPE 00
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, b << 16 | a);

  std::vector<uint8_t> ihdr;
  put32(ihdr, uint32_t(picture.width));
  put32(ihdr, uint32_t(picture.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

#ifndef TAVO_HAVE_LIBPNG
bool write_png(const std::string& path, const Picture& picture, std::string* error, bool only_new) {
  // "x": created here or not at all (never over a file or through a link).
  FILE* f = open_file(path, only_new ? "wbx" : "wb");
  if (!f) {
    *error = "cannot create " + path;
    return false;
  }
  const std::vector<uint8_t> png = encode_png_stored(picture);
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

bool read_png_bytes(const uint8_t*, size_t, Picture*, std::string* error) {
  *error = "this build reads no PNG pictures";
  return false;
}
#endif

}  // namespace host
