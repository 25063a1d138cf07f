// png_probe FILE X Y: prints the pixel's colour as RRGGBB; png_probe FILE: prints W H.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fputs("usage: png_probe FILE [X Y]\n", stderr);
    return 2;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, argv[1])) {
    std::fprintf(stderr, "png_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  // The format has to be set before the buffer is sized, since PNG_IMAGE_SIZE depends on it;
  // libpng then converts the file's pixels to three 8-bit components.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "png_probe: cannot decode %s\n", argv[1]);
    return 1;
  }
  if (argc == 2) {
    std::printf("%u %u\n", image.width, image.height);
    return 0;
  }
  long x = std::strtol(argv[2], nullptr, 10), y = std::strtol(argv[3], nullptr, 10);
  if (x < 0 || y < 0 || x >= long(image.width) || y >= long(image.height)) {
    std::fprintf(stderr, "png_probe: (%ld, %ld) lies outside %s\n", x, y, argv[1]);
    return 1;
  }
  // Rows are packed from the top without padding: in an image 10 wide, pixel (2, 1) starts at byte
  // (1 * 10 + 2) * 3 = 36. The range check above keeps the casts from wrapping.
  const unsigned char* p = &rgb[(size_t(y) * image.width + size_t(x)) * 3];
  std::printf("%02X%02X%02X\n", p[0], p[1], p[2]);
  return 0;
}
