// The palette file reader on any file: it takes a file exactly when the header is right
// and the whole table follows; a refused file leaves the caller's table as it was; a table
// read writes back as the file's first 788 bytes.
#include <cstring>
#include <vector>

#include "check.h"
#include "gfx/gfx.h"
#include "support/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char header[] = "GFX Palette File\r\n\x1a";  // and its 0 byte: 20
  constexpr size_t header_size = sizeof header, file_size = header_size + sizeof(PALETTE);

  test::Machine machine;
  fuzz::clear_here();
  fuzz::write_file("IN.PAL", data, size);

  PALETTE table, before;
  for (unsigned i = 0; i < sizeof table; i++) reinterpret_cast<uint8_t*>(table)[i] = uint8_t(i);
  std::memcpy(before, table, sizeof table);
  const int16_t got = gfx_read_palette("IN.PAL", table);

  const bool valid = size >= file_size && std::memcmp(data, header, header_size) == 0;
  FUZZ_CHECK(got == (valid ? 1 : 0));
  FUZZ_CHECK(std::memcmp(table, valid ? data + header_size : reinterpret_cast<uint8_t*>(before),
                         sizeof table) == 0);
  FUZZ_CHECK(fuzz::read_file("IN.PAL") == std::vector<uint8_t>(data, data + size));
  if (valid) {
    FUZZ_CHECK(gfx_write_palette(table, "OUT.PAL") == 1);
    FUZZ_CHECK(fuzz::read_file("OUT.PAL") == std::vector<uint8_t>(data, data + file_size));
  }
  return 0;
}
