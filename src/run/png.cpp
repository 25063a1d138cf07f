/*
 * Captures the screen, reads and writes PNG files and resamples pictures, all as packed RGB rows
 * of three bytes a pixel. Both readers start libpng's simplified interface on their own source and
 * share finish_read for the pixels, while write_png uses the row-by-row interface. A snapshot runs
 * through take_picture, apply_view and write_png in that order. Resampling stands apart and
 * averages by area in whole numbers.
 */
#include "run/png.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#ifdef TAVO_HAVE_LIBPNG
#include <png.h>
#endif

#include "run/paths.h"
#include "run/screen.h"
#include "run/untrusted.h"

namespace host {

void take_picture(Picture* picture) {
  ScreenCopy copy;
  copy.take(0);
  picture->width = copy.width();
  picture->height = copy.height();
  picture->rgb.resize(size_t(copy.width()) * copy.height() * 3);
  uint8_t* out = picture->rgb.data();
  const uint8_t* end = copy.pixels() + size_t(copy.width()) * copy.height();
  // Each screen byte is an index into the copy's palette of three-byte colours: index 5 takes
  // bytes 15 to 17.
  for (const uint8_t* p = copy.pixels(); p < end; ++p, out += 3)
    std::copy_n(copy.rgb() + *p * 3, 3, out);
}

#ifdef TAVO_HAVE_LIBPNG
namespace {

// Reads the image that begin started into *picture.
bool finish_read(png_image* image, bool ok, Picture* picture) {
  if (ok) {
    // The format comes before PNG_IMAGE_SIZE, which depends on it, and makes libpng convert other
    // kinds of PNG to 8-bit RGB.
    image->format = PNG_FORMAT_RGB;
    picture->width = int(image->width);
    picture->height = int(image->height);
    picture->rgb.resize(PNG_IMAGE_SIZE(*image));
    ok = png_image_finish_read(image, nullptr, picture->rgb.data(), 0, nullptr);
  }
  // Also reached when nothing was begun, as with a file that did not open; the callers' zeroed
  // struct makes the call harmless then.
  if (!ok) png_image_free(image);
  return ok;
}

}  // namespace

bool read_png(const std::string& path, Picture* picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  FILE* f = open_file(path, "rb");
  // The file stays open until finish_read returns, because libpng reads the pixels from it only
  // there.
  bool ok = finish_read(&image, f && png_image_begin_read_from_stdio(&image, f), picture);
  if (f) std::fclose(f);
  if (!ok) *error = "cannot read " + path + ": " + (f ? image.message : "cannot open it");
  return ok;
}

bool read_png_bytes(const uint8_t* bytes, size_t size, Picture* picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  bool ok = finish_read(&image, png_image_begin_read_from_memory(&image, bytes, size), picture);
  if (!ok) *error = std::string("cannot read the picture: ") + image.message;
  return ok;
}

bool write_png(const std::string& path, const Picture& picture, std::string* error, bool only_new) {
  // "x": created here or not at all (never over a file or through a link).
  FILE* f = open_file(path, only_new ? "wbx" : "wb");
  if (!f) {
    *error = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;  // kept across the error jump
  // On an error libpng jumps back here with a nonzero value, which skips the writing with ok still
  // false and goes on to the cleanup.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
      png_write_row(png, picture.rgb.data() + size_t(y) * picture.width * 3);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed write.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}
#endif

namespace {

// The input pixels first, first + 1, ... that output pixel o of out covers, with how much
// of each it covers, in 1/out of an input pixel: whole numbers, so that the shares add up
// exactly.
struct Span {
  int first;
  std::vector<int64_t> part;
};

// Works on a scale where an input pixel is out units long and an output pixel in units. With in =
// 3 and out = 2, pixel 0 spans 0 to 3 and gets parts {2, 1}; pixel 1 spans 3 to 6, starts at input
// 1 and gets {1, 2}. The parts add up to in each time.
Span coverage(int o, int in, int out) {
  int64_t from = int64_t(o) * in, to = int64_t(o + 1) * in;
  Span s{int(from / out), {}};
  for (int64_t i = s.first; i * out < to; ++i)
    s.part.push_back(std::min(to, (i + 1) * out) - std::max(from, i * out));
  return s;
}

}  // namespace

// The rectangle at x0, y0 of size w by h has to lie inside the input, as nothing here clips it.
Picture resample(const Picture& in, int x0, int y0, int w, int h, int ow, int oh) {
  Picture out;
  out.width = ow;
  out.height = oh;
  out.rgb.resize(size_t(ow) * oh * 3);
  std::vector<Span> columns;
  // The column shares are the same for each row, so they are worked out once.
  for (int ox = 0; ox < ow; ++ox) columns.push_back(coverage(ox, w, ow));
  uint8_t* to = out.rgb.data();
  for (int oy = 0; oy < oh; ++oy) {
    Span row = coverage(oy, h, oh);
    for (const Span& column : columns) {
      int64_t sum[3] = {0, 0, 0}, area = 0;
      for (size_t j = 0; j < row.part.size(); ++j) {
        const uint8_t* line = &in.rgb[size_t(y0 + row.first + int(j)) * in.width * 3];
        for (size_t i = 0; i < column.part.size(); ++i) {
          int64_t a = row.part[j] * column.part[i];
          const uint8_t* p = line + size_t(x0 + column.first + int(i)) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += a * p[c];
          area += a;
        }
      }
      // The area comes to w * h, and adding half of it rounds to the nearest value: a sum of 100
      // over 6 gives 103 / 6 = 17.
      for (int c = 0; c < 3; ++c) *to++ = uint8_t((sum[c] + area / 2) / area);
    }
  }
  return out;
}

bool take_snapshot(const std::string& name, std::string* error, View view) {
  Picture picture;
  take_picture(&picture);
  // The view is applied in place, with the count in pixels rather than bytes.
  apply_view(view, picture.rgb.data(), picture.rgb.data(), picture.width * picture.height);
  // Asks for a new file only; whatever the cause of a failure, the message below replaces the one
  // from write_png.
  if (write_png(name, picture, error, true)) return true;
  *error = terminal_text(name) + " exists or cannot be made; not replaced";
  return false;
}

}  // namespace host
