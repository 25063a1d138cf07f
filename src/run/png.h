// Pictures of the emulated screen and their PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/views.h"

namespace host {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
};

// The screen as shown: a graphics mode through the DAC, each 6-bit component widened to 8
// bits as (v << 2) | (v >> 4); a text mode as its 640 x 350 picture, cursor shown.
void take_picture(Picture* picture);

// Reads a PNG of any kind as 8-bit RGB (in builds with libpng). On failure returns false
// with a message in *error.
bool read_png(const std::string& path, Picture* picture, std::string* error);
// The same from the bytes of a PNG in memory.
bool read_png_bytes(const uint8_t* bytes, size_t size, Picture* picture, std::string* error);

// The w x h rectangle at (x, y) of in, which must lie inside it, scaled to out_w x out_h:
// each new pixel is the average of the area of in it covers, so that whole-number
// enlargements keep the pixels sharp.
Picture resample(const Picture& in, int x, int y, int w, int h, int out_w, int out_h);

// Writes an 8-bit RGB PNG (compressed by libpng where the build has it, else as
// encode_png_stored makes it). On failure returns false with a message in *error.
// only_new: fails where the name exists already (a file, a link, anything).
bool write_png(const std::string& path, const Picture& picture, std::string* error,
               bool only_new = false);

// The screen as shown, through view, into the new file name (never over a file that
// exists, nor through a link); false with a message in *error. The name must be one that
// snapshot_name_refused (run/untrusted.h) does not refuse.
bool take_snapshot(const std::string& name, std::string* error, View view = View::normal);

// The bytes of an 8-bit RGB PNG whose image data is stored, not compressed.
std::vector<uint8_t> encode_png_stored(const Picture& picture);

}  // namespace host
