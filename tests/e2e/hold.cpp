// e2e_hold FILE: holds FILE as the program holds its score file (exclusively, through the
// platform unit of the same build), writes "held" to standard output, and lets go when
// standard input ends. Status 1 when the hold cannot be taken.
#include <cstdio>

#include "pc/platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: e2e_hold FILE\n", stderr);
    return 2;
  }
  namespace pf = pc::platform;
  int file = pf::open(argv[1], pf::Open::update);
  if (file < 0) {
    std::fprintf(stderr, "e2e_hold: cannot hold %s\n", argv[1]);
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return pf::close(file) ? 0 : 1;
}
