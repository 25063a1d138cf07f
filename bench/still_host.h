// A host whose time stands still and that brings no input: a benchmark times only its work.
#pragma once

#include "pc/pc.h"

class StillHost : public pc::Host {
 public:
  uint64_t ticks() override { return 0; }
  uint32_t time_of_day() override { return 0; }
  void pump() override {}
  void halt(bool) override {}
  void delay(unsigned) override {}
};
