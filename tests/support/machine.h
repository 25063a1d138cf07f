// A fresh emulated PC for a test, on virtual time, with the program's text captured.
// The first Machine of a test process moves the process into an empty directory of its
// own (removed at exit), so the files a test writes never meet another test's. A fixture
// that changes directory itself makes a Machine first, so that it comes back there.
#pragma once

#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace test {

class Machine {
 public:
  // Boots the machine. script: commands of the headless script language, run at the
  // program's safe points exactly as `tavo --headless --script=` runs them (a bad script
  // throws std::invalid_argument). As in a headless run, halt_for_key() with the script
  // used up and no input pending throws pc::Exit{3}, and virtual time past 1000000 ticks
  // throws pc::Exit{4}. Unlike a headless run, a delay takes no real time.
  explicit Machine(pc::Config config = {}, std::string script = "");
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  std::string stdout_text() const;   // all standard output so far
  std::string console_text() const;  // all direct console output so far
  uint64_t ticks() const;            // virtual time in timer ticks since boot
  // Keys for dos_getch and dos_read_line, one character each: "\b" erases, "\x1b[D" is
  // the left arrow, "\n" is Enter. Lines read are echoed into stdout_text().
  void set_console_input(std::string text);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace test
