// PNG files: the stored PNG of builds without libpng (libpng reads back the same pixels,
// across several stored blocks, and a damaged byte is caught by the checksums), reading
// and writing with libpng, and the resampling that cuts the icon and the screenshots.
#include "run/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// A picture of grey pixels, rows top to bottom.
host::Picture grey(int width, std::vector<uint8_t> values) {
  // The height follows from the count, so the values must fill whole rows: 8 values at width 4
  // make two rows. A width of 0 would divide by zero.
  host::Picture p;
  p.width = width;
  p.height = int(values.size()) / width;
  for (uint8_t v : values) p.rgb.insert(p.rgb.end(), {v, v, v});
  return p;
}

// Takes the first of a pixel's three bytes, which stands for the others only in a grey picture; a
// test of colours has to compare rgb itself.
std::vector<uint8_t> greys(const host::Picture& p) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < p.rgb.size(); i += 3) v.push_back(p.rgb[i]);
  return v;
}

TEST(Resample, EachPixelIsTheAverageOfTheAreaItCovers) {
  // x, y, w and h cut a rectangle from the input; ow and oh are the size it is drawn at. Halving
  // averages blocks of two by two: 100, 201, 100 and 201 give 150.5, rounded up to 151. In the
  // last case three rows cover two, so the middle one is half of each: 60 from 0 and 120, 120 from
  // 60 and 180.
  struct Case {
    const char* what;
    host::Picture in;
    int x, y, w, h, ow, oh;
    std::vector<uint8_t> want;
  } cases[] = {
      {"whole-number enlargement: sharp",
       grey(2, {10, 200}),
       0,
       0,
       2,
       1,
       6,
       2,
       {10, 10, 10, 200, 200, 200, 10, 10, 10, 200, 200, 200}},
      {"halving", grey(4, {0, 0, 100, 201, 0, 0, 100, 201}), 0, 0, 4, 2, 2, 1, {0, 151}},
      {"one and a half: the middle pixel takes half of each",
       grey(2, {0, 90}),
       0,
       0,
       2,
       1,
       3,
       1,
       {0, 45, 90}},
      {"a rectangle cut out", grey(3, {1, 2, 3, 4, 5, 6}), 1, 1, 2, 1, 2, 1, {5, 6}},
      {"down by one and a half",
       grey(2, {0, 60, 120, 180}),
       0,
       0,
       2,
       2,
       2,
       3,
       {0, 60, 60, 120, 120, 180}},
  };
  for (const Case& c : cases) {
    host::Picture out = host::resample(c.in, c.x, c.y, c.w, c.h, c.ow, c.oh);
    EXPECT_EQ(out.width, c.ow) << c.what;
    EXPECT_EQ(out.height, c.oh) << c.what;
    EXPECT_EQ(greys(out), c.want) << c.what;
  }
}

TEST(Resample, ColoursAreAveragedOneByOne) {
  host::Picture in;
  in.width = 2;
  in.height = 1;
  in.rgb = {255, 0, 10, 0, 255, 30};
  // Red and green average 255 and 0 to 127.5, rounded up to 128; blue averages 10 and 30 to 20.
  EXPECT_EQ(host::resample(in, 0, 0, 2, 1, 1, 1).rgb, (std::vector<uint8_t>{128, 128, 20}));
}

struct Files : ::testing::Test {
  void SetUp() override { dir = test::make_temp_dir("tavo-png"); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Files, APictureWrittenReadsBackTheSame) {
  host::Picture p;
  p.width = 3;
  p.height = 2;
  p.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  std::string error;
  ASSERT_TRUE(host::write_png((dir / "p.png").string(), p, &error)) << error;
  host::Picture back;
  ASSERT_TRUE(host::read_png((dir / "p.png").string(), &back, &error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgb, p.rgb);
}

TEST_F(Files, AMissingOrDamagedFileIsAnErrorThatNamesIt) {
  host::Picture p = grey(4, std::vector<uint8_t>(64, 7));
  std::string error;
  ASSERT_TRUE(host::write_png((dir / "whole.png").string(), p, &error)) << error;
  std::ifstream in(dir / "whole.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The unnamed stream closes at the end of the statement, so the half file is written out before
  // read_png opens it.
  std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(dir / "text.png") << "not a picture";
  for (const char* name : {"none.png", "cut.png", "text.png"}) {
    host::Picture out;
    error.clear();
    EXPECT_FALSE(host::read_png((dir / name).string(), &out, &error)) << name;
    EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

// Reads a PNG from memory with libpng's simplified interface, as a check that shares nothing with
// the encoder. The format has to be set before PNG_IMAGE_SIZE, which counts bytes by it; a row
// stride of 0 means rows packed without gaps, as Picture holds them.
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
  // A stored deflate block holds at most 65535 bytes, and a scan line is a filter byte and three
  // bytes a pixel. 320x200 makes 200 * 961 = 192200 bytes, at least three blocks; 7x3121 makes
  // 3121 * 22 = 68662, just over one.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{320, 200}, std::pair{7, 3121}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    host::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t(w) * h * 3);
    // i * 7 alone repeats after 256 bytes; i / 1000 shifts the pattern, so data moved by such a
    // distance would show.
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
