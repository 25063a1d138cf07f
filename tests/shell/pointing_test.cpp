// Direct pointing on the screens of the shell: the title, the menu, help and the records
// table, played through the whole program by the script's point and tap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/settings.h"
#include "pc/pc.h"
#include "shell/main.h"
#include "support/machine.h"

namespace {

// The menu's buttons at 320 x 200: their captions, 20 pixels apart.
const char *const quit = "40 35", *help = "40 55", *speed_button = "40 75", *records = "40 135",
                  *outside = "150 100";

TEST(Pointing, EachScreenTakesAPressAsItsOwnButtonsAndAMoveOnlyWhereItSelects) {
  struct Case {
    const char* what;
    std::string script;  // from the title on; QUIT is tapped after it
    int16_t speed;       // what the menu left
  };
  auto tap = [](const char* at) { return std::string("tap ") + at + "\nwait 1\n"; };
  auto point = [](const char* at) { return std::string("point ") + at + "\nwait 1\n"; };
  const Case cases[] = {
      {"a move on the title does nothing, a press there only ends it",
       point("160 100") + "wait 5\n" + tap(speed_button), 0},
      {"a press on a button's caption acts on it", tap("x") + tap(speed_button), 1},
      {"a press on its box too, and each press once", tap("x") + tap("12 75") + tap(speed_button),
       2},
      {"a move highlights the button for Enter", tap("x") + point(speed_button) + "key enter\n", 1},
      {"a move within the same button leaves the keys' highlight",
       tap("x") + point(speed_button) + "key down\n" + point("41 76") + "key enter\n", 0},
      {"a press outside the buttons does nothing",
       tap("x") + "key down down down\n" + tap(outside) + "key enter\n", 1},
      {"help: a move turns no page, a press turns it",
       tap("x") + tap(help) + point(outside) + tap(outside) + "key s\n" + tap(outside), 0},
      {"records: a press leaves the table", tap("x") + tap(records) + tap(outside) + "key s\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script = "wait 2\n" + c.script + tap(quit);
    // The title's first tap is anywhere.
    for (size_t at; (at = script.find("tap x")) != std::string::npos;)
      script.replace(at, 5, "tap 160 100");
    test::Machine m(pc::Config{}, script);
    char name[] = "tavo";
    char* argv[] = {name, nullptr};
    int code;
    try {
      code = tavo_main(1, argv);
    } catch (const pc::Exit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 0) << "QUIT, with the script used up";
    EXPECT_EQ(speed, c.speed);
  }
}

}  // namespace
