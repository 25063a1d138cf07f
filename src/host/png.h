// Pictures of the emulated screen and their PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
};

// The screen as shown: a graphics mode through the DAC, each 6-bit component widened to 8
// bits as (v << 2) | (v >> 4); a text mode as its 640 x 350 picture, cursor shown.
void take_picture(Picture* picture);

// Writes an 8-bit RGB PNG (compressed by libpng where the build has it, else as
// encode_png_stored makes it). On failure returns false with a message in *error.
bool write_png(const std::string& path, const Picture& picture, std::string* error);

// The bytes of an 8-bit RGB PNG whose image data is stored, not compressed.
std::vector<uint8_t> encode_png_stored(const Picture& picture);

}  // namespace host
