/*
 * Takes the emulated screen as an RGB picture, reads and writes pictures as PNG files, and resizes
 * a part of one. Text and graphics screens both come as one byte a pixel and go through fill with
 * a colour table. For resizing, coverage gives the shares along each axis, and resample multiplies
 * them into areas that weigh the input pixels. The PNG functions here are built only with libpng.
 */
#include "host/png.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#ifdef TAVO_HAVE_LIBPNG
#include <png.h>
#endif

#include "pc/pc.h"

namespace host {

namespace {
void fill(Picture* picture, int width, int height, const uint8_t* pixels, size_t pitch,
          const uint8_t* rgb8) {
  picture->width = width;
  picture->height = height;
  picture->rgb.resize(size_t(width) * height * 3);
  uint8_t* out = picture->rgb.data();
  for (int y = 0; y < height; ++y) {
    // Input rows start pitch bytes apart, which may be more than width; the output rows are packed
    // without gaps.
    const uint8_t* row = pixels + size_t(y) * pitch;
    for (int x = 0; x < width; ++x, out += 3) {
      const uint8_t* c = rgb8 + row[x] * 3;
      out[0] = c[0];
      out[1] = c[1];
      out[2] = c[2];
    }
  }
}
}  // namespace

void take_picture(Picture* picture) {
  pc::Screen s = pc::screen();
  if (!s.graphics) {
    std::vector<uint8_t> text(size_t(pc::text_width) * pc::text_height);
    pc::text_draw(text.data(), pc::text_width, 0);
    fill(picture, pc::text_width, pc::text_height, text.data(), pc::text_width,
         &pc::text_colors[0][0]);
    return;
  }
  uint8_t dac[768];
  pc::dac_read_all(dac);
  uint8_t rgb8[768];
  // Repeating the top two bits at the bottom stretches the range to its full width: 0 stays 0, and
  // 63 gives 252 | 3 = 255.
  for (int i = 0; i < 768; ++i) rgb8[i] = uint8_t((dac[i] << 2) | (dac[i] >> 4));
  fill(picture, s.width, s.height, s.pixels, s.pitch, rgb8);
}

#ifdef TAVO_HAVE_LIBPNG
bool read_png(const std::string& path, Picture* picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  bool ok = png_image_begin_read_from_file(&image, path.c_str());
  if (ok) {
    // Has libpng convert whatever the file holds to 3 bytes a pixel. PNG_IMAGE_SIZE depends on the
    // format, so this comes before the resize.
    image.format = PNG_FORMAT_RGB;
    picture->width = int(image.width);
    picture->height = int(image.height);
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    ok = png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr);
  }
  if (!ok) {
    *error = "cannot read " + path + ": " + image.message;
    png_image_free(&image);
  }
  return ok;
}

bool write_png(const std::string& path, const Picture& picture, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot create " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;  // kept across the error jump
  // On an error libpng jumps back here and setjmp returns non-zero: the block is skipped with ok
  // still false, and the cleanup below runs either way.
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
  // Closing flushes what stdio still buffers, so a full disk may show only here.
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

// For o = 1, in = 5, out = 3, the range is 5 to 10 in thirds of a pixel: first is 1 and the parts
// are 1, 3, 1. The parts always add up to in.
Span coverage(int o, int in, int out) {
  int64_t from = int64_t(o) * in, to = int64_t(o + 1) * in;
  Span s{int(from / out), {}};
  for (int64_t i = s.first; i * out < to; ++i)
    s.part.push_back(std::min(to, (i + 1) * out) - std::max(from, i * out));
  return s;
}

}  // namespace

// The w x h rectangle at x0, y0 must lie inside the input, as nothing here clips it.
Picture resample(const Picture& in, int x0, int y0, int w, int h, int ow, int oh) {
  Picture out;
  out.width = ow;
  out.height = oh;
  out.rgb.resize(size_t(ow) * oh * 3);
  std::vector<Span> columns;
  // The column shares are the same for every output row, so they are worked out once.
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
      // The areas add up to w * h, so neither may be 0; adding half rounds to nearest.
      for (int c = 0; c < 3; ++c) *to++ = uint8_t((sum[c] + area / 2) / area);
    }
  }
  return out;
}

}  // namespace host
