// The stored PNG of builds without libpng: libpng reads back the same pixels, across
// several stored blocks, and a damaged byte is caught by the checksums.
#include "host/png.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

bool decode(const std::vector<uint8_t>& file, host::Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

TEST(StoredPng, ReadsBackTheSamePixels) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{320, 200}, std::pair{7, 3121}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    host::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = uint8_t(i * 7 + i / 1000);
    host::Picture back;
    ASSERT_TRUE(decode(host::encode_png_stored(p), &back));
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.rgb, p.rgb);
  }
}

TEST(StoredPng, ChecksumsCatchADamagedByte) {
  host::Picture p;
  p.width = 300;
  p.height = 300;  // 270300 bytes of scan lines: five stored blocks
  p.rgb.assign(size_t(300) * 300 * 3, 0x5A);
  std::vector<uint8_t> file = host::encode_png_stored(p);
  host::Picture back;
  ASSERT_TRUE(decode(file, &back));
  file[file.size() / 2] ^= 1;  // a pixel byte inside the image data
  EXPECT_FALSE(decode(file, &back));
}

}  // namespace
