#include "shell/main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/settings.h"
#include "pc/pc.h"
#include "support/machine.h"

namespace {

TEST(FirstBoardNumber, UsesTheLowSixteenBitsOfTheTicks) {
  struct Case {
    uint32_t ticks;
    int16_t board;
  };
  const Case cases[] = {
      {0x0000, 0},    {0x0001, 257},  {0xFFFF, 255},
      {0x10001, 257}, {0x00FF, 2767},  // FFh ^ FF00h = FFFFh, masked to 7FFFh
  };
  for (const Case& c : cases) EXPECT_EQ(first_board_number(c.ticks), c.board) << c.ticks;
}

struct ProgramRun {
  int code;
  std::string out;
};

// The whole program on a fresh machine: a key ends the title, Q quits from the menu.
ProgramRun run_program(std::vector<std::string> args, pc::Config config = {},
                       const char* console = "") {
  test::Machine m(config, "wait 2\nkey x\nwait 2\nkey q\n");
  m.set_console_input(console);
  args.insert(args.begin(), "tavo");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int code;
  try {
    code = tavo_main(static_cast<int>(args.size()), argv.data());
  } catch (const pc::Exit& e) {
    code = e.code;
  }
  return {code, m.stdout_text()};
}

TEST(TavoMain, MouseSpeedSwitches) {
  struct Case {
    std::vector<std::string> args;
    int16_t mouse_speed;
  };
  const Case cases[] = {
      {{}, 40},
      {{"/M1"}, 160},
      {{"/m5"}, 10},
      {{"/M1", "/M4"}, 20},
      {{"/M2", "/M0"}, 80},
      {{"/M6"}, 40},
      {{"/Mx"}, 40},
      {{"/M"}, 40},
      {{"-M1", "M1", "/", ""}, 40},
      {{"/M2extra"}, 80},
  };
  for (const Case& c : cases) {
    ProgramRun r = run_program(c.args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(mouse_speed, c.mouse_speed) << (c.args.empty() ? "" : c.args[0]);
  }
}

TEST(TavoMain, ModeSwitchRunsTheDialogue) {
  for (const char* sw : {"/V", "/v", "/Vxyz"}) {
    ProgramRun r = run_program({sw}, {}, "2\n");
    EXPECT_EQ(r.code, 0) << sw;
    EXPECT_EQ(r.out.rfind("Checking Graphics Card...\n", 0), 0u) << sw;
    EXPECT_EQ(r.out.substr(r.out.size() - 1), "\n");
  }
  ProgramRun plain = run_program({"V", "-v"});
  EXPECT_EQ(plain.out, "\n") << "no dialogue, and a newline on leaving";
}

TEST(TavoMain, OldDosIsRefusedBeforeAnythingElse) {
  struct Case {
    uint8_t major, minor;
    bool refused;
  };
  const Case cases[] = {{3, 20, true}, {2, 99, true}, {3, 30, false}, {5, 0, false}};
  for (const Case& c : cases) {
    pc::Config config;
    config.dos_major = c.major;
    config.dos_minor = c.minor;
    ProgramRun r = run_program({"/V"}, config, "0\n");
    if (c.refused) {
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.out, "\nSORRY:  TAVO! requires DOS 3.3 or higher to run\n");
    } else {
      EXPECT_EQ(r.code, 0);
    }
  }
}

TEST(TavoMain, FailedModeChoiceEndsTheStartUp) {
  ProgramRun r = run_program({"/V"}, {}, "");  // no console input: no mode can be chosen
  EXPECT_EQ(r.code, 2);
  const std::string tail = "\nERROR: Graphics mode not available\n\nSORRY: Could not start TAVO!\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
}

// A run that the host ends in the middle (the script runs out while the program waits)
// leaves the graphics, the input and the game up in a machine that is then torn down. The
// next run in the same process starts as afresh as the first, and shows the same: three
// runs end alike, with the same output and the same picture (under ASan: no stale pointer
// into the last machine's heap is used).
TEST(TavoMain, RunsEndedByTheHostLeaveNothingForTheNext) {
  struct End {
    int code;
    std::string out;
    std::vector<uint8_t> picture;
  };
  const std::string script = "wait 2\nkey x\nwait 2\nkey p\nwait 300\nkey space\nwait 300\n";
  std::vector<End> ends;
  for (int run = 0; run < 3; run++) {
    test::Machine m({}, script);
    for (const auto& e : std::filesystem::directory_iterator("."))
      std::filesystem::remove_all(e.path());  // the last run's scores
    std::string arg0 = "tavo";
    char* argv[] = {arg0.data(), nullptr};
    End end{};
    try {
      end.code = tavo_main(1, argv);
    } catch (const pc::Exit& e) {
      end.code = e.code;
    }
    const pc::Screen s = pc::screen();
    ASSERT_TRUE(s.graphics) << "ended with the graphics up";
    for (int y = 0; y < s.height; y++)
      end.picture.insert(end.picture.end(), s.pixels + size_t(y) * s.pitch,
                         s.pixels + size_t(y) * s.pitch + s.width);
    end.out = m.stdout_text();
    ends.push_back(end);
  }
  EXPECT_EQ(ends[0].code, 3) << "ended by the host, waiting for a key";
  for (int run = 1; run < 3; run++) {
    EXPECT_EQ(ends[run].code, ends[0].code) << "run " << run + 1;
    EXPECT_EQ(ends[run].out, ends[0].out) << "run " << run + 1;
    EXPECT_TRUE(ends[run].picture == ends[0].picture) << "run " << run + 1;
  }
}

}  // namespace
