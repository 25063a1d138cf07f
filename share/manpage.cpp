// manpage IN OUT: writes the manual page IN to OUT with its line "@OPTIONS@" replaced by
// the options and switches of the program's own table (host::manual_options), so that
// the page and --help never disagree.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "run/options.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: manpage IN OUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ostringstream out;
  std::string line;
  int replaced = 0;
  while (std::getline(in, line)) {
    if (line == "@OPTIONS@") {
      out << host::manual_options();
      replaced++;
    } else {
      out << line << '\n';
    }
  }
  if (!in.eof() || replaced != 1) {
    std::cerr << "manpage: " << argv[1] << " is unreadable or has no single @OPTIONS@ line\n";
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::cerr << "manpage: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
