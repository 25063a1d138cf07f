// pngcut IN OUT X Y W H OUTW OUTH: cuts the W x H rectangle at (X, Y) out of the PNG IN and
// writes it scaled to OUTW x OUTH as OUT. Each output pixel is the average of the input
// area it covers, so whole-number enlargements keep the pixels sharp.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/png.h"

namespace {

// The input pixels first, first + 1, ... that output pixel o of out covers, with how much
// of each it covers.
struct Span {
  int first;
  std::vector<double> part;
};

Span coverage(int o, int in, int out) {
  double from = double(o) * in / out, to = double(o + 1) * in / out;
  Span s{int(from), {}};
  for (int i = s.first; i < in && i < to; ++i)
    s.part.push_back((i + 1 > to ? to : i + 1) - (i < from ? from : i));
  return s;
}

host::Picture scale(const host::Picture& in, int x0, int y0, int w, int h, int ow, int oh) {
  host::Picture out;
  out.width = ow;
  out.height = oh;
  out.rgb.resize(size_t(ow) * oh * 3);
  std::vector<Span> columns;
  for (int ox = 0; ox < ow; ++ox) columns.push_back(coverage(ox, w, ow));
  uint8_t* to = out.rgb.data();
  for (int oy = 0; oy < oh; ++oy) {
    Span row = coverage(oy, h, oh);
    for (const Span& column : columns) {
      double sum[3] = {0, 0, 0}, area = 0;
      for (size_t j = 0; j < row.part.size(); ++j) {
        const uint8_t* line = &in.rgb[size_t(y0 + row.first + int(j)) * in.width * 3];
        for (size_t i = 0; i < column.part.size(); ++i) {
          double a = row.part[j] * column.part[i];
          const uint8_t* p = line + size_t(x0 + column.first + int(i)) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += a * p[c];
          area += a;
        }
      }
      for (int c = 0; c < 3; ++c) *to++ = uint8_t(sum[c] / area + 0.5);
    }
  }
  return out;
}

bool whole(const char* s, int* v) {
  char* end;
  long n = std::strtol(s, &end, 10);
  if (!*s || *end || n < 0 || n > 1 << 16) return false;
  *v = int(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int v[6];
  bool ok = argc == 9;
  for (int i = 0; ok && i < 6; ++i) ok = whole(argv[3 + i], &v[i]);
  if (!ok || v[2] == 0 || v[3] == 0 || v[4] == 0 || v[5] == 0) {
    std::fputs("usage: pngcut IN OUT X Y W H OUTW OUTH\n", stderr);
    return 2;
  }
  host::Picture in;
  std::string error;
  if (!host::read_png(argv[1], &in, &error)) {
    std::fprintf(stderr, "pngcut: %s\n", error.c_str());
    return 1;
  }
  if (v[0] + v[2] > in.width || v[1] + v[3] > in.height) {
    std::fprintf(stderr, "pngcut: the rectangle lies outside the %d x %d picture\n", in.width,
                 in.height);
    return 1;
  }
  if (!host::write_png(argv[2], scale(in, v[0], v[1], v[2], v[3], v[4], v[5]), &error)) {
    std::fprintf(stderr, "pngcut: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
