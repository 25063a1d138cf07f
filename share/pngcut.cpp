// pngcut IN OUT X Y W H OUTW OUTH: cuts the W x H rectangle at (X, Y) out of the PNG IN and
// writes it scaled to OUTW x OUTH as OUT (see host::resample).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "run/png.h"

namespace {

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
  if (!host::write_png(argv[2], host::resample(in, v[0], v[1], v[2], v[3], v[4], v[5]), &error)) {
    std::fprintf(stderr, "pngcut: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
