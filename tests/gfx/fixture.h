// A booted machine with the graphics system up, and a plain linear picture to compare
// the screen with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "pc/pc.h"
#include "support/machine.h"

namespace gfxtest {

inline pc::Config config_for(pc::Card card) {
  pc::Config config;
  config.card = pc::card_profile(card);
  return config;
}

class GfxTest : public ::testing::Test {
 protected:
  void TearDown() override { gfx_shutdown(); }

  void boot(pc::Config config = {}) {
    gfx_shutdown();
    machine_.reset();
    machine_ = std::make_unique<test::Machine>(std::move(config));
  }

  // Boots the default card, starts the system and switches to the mode of that size.
  void start(int width, int height) {
    boot();
    ASSERT_EQ(gfx_init_system(), 1);
    for (int16_t n = 0; GFX_MODE* m = gfx_query_mode(n); n++) {
      if (m->width == width && m->height == height) {
        ASSERT_NE(gfx_use_mode(n), nullptr);
        return;
      }
    }
    FAIL() << "no mode " << width << "x" << height;
  }

  // The pixel as video memory holds it, bypassing the windows.
  static uint8_t vram(int x, int y) {
    const pc::Screen s = pc::screen();
    return s.pixels[uint32_t(y) * s.pitch + uint32_t(x)];
  }

  std::unique_ptr<test::Machine> machine_;
};

// The screen as a plain array, drawn into by the tests with direct indexing.
struct Picture {
  int width, height;
  std::vector<uint8_t> pixels;
  Picture(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint8_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  bool on(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }

  static Picture of_screen() {
    const pc::Screen s = pc::screen();
    Picture p(s.width, s.height);
    for (int y = 0; y < s.height; y++)
      for (int x = 0; x < s.width; x++) p.at(x, y) = s.pixels[uint32_t(y) * s.pitch + x];
    return p;
  }
};

// Where two pictures differ first, for a readable failure.
inline ::testing::AssertionResult same_picture(const Picture& want, const Picture& got) {
  if (want.width != got.width || want.height != got.height)
    return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height;
  for (int y = 0; y < want.height; y++)
    for (int x = 0; x < want.width; x++)
      if (want.at(x, y) != got.at(x, y))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(got.at(x, y)) << ", want "
               << int(want.at(x, y));
  return ::testing::AssertionSuccess();
}

// A table that moves every value up by one, wrapping: each visit of a pixel counts.
struct Increment {
  RMW_TABLE t;
  Increment() {
    for (int v = 0; v < 256; v++) t[v] = uint8_t(v + 1);
  }
};

// Files of the emulated DOS.
inline void write_file(const char* name, const std::vector<uint8_t>& bytes) {
  const int h = pc::dos_create(name);
  ASSERT_GE(h, 0);
  if (!bytes.empty()) {
    ASSERT_EQ(pc::dos_write(h, bytes.data(), unsigned(bytes.size())), int(bytes.size()));
  }
  pc::dos_close(h);
}

inline std::vector<uint8_t> read_file(const char* name) {
  std::vector<uint8_t> bytes;
  const int h = pc::dos_open_read(name);
  if (h < 0) return bytes;
  uint8_t buf[512];
  for (int n; (n = pc::dos_read(h, buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  pc::dos_close(h);
  return bytes;
}

// Damaged copies of a file image: its first n bytes; one byte changed.
inline std::vector<uint8_t> cut(const std::vector<uint8_t>& bytes, size_t n) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n));
}
inline std::vector<uint8_t> with(std::vector<uint8_t> bytes, size_t at, uint8_t v) {
  bytes[at] = v;
  return bytes;
}

}  // namespace gfxtest
