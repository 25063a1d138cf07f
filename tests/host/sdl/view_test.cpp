#include "host/sdl/view.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using sdlhost::Rect;
using sdlhost::Size;

struct ModeCase {
  Size mode;
  uint16_t x_aspect, y_aspect;  // as the graphics library fills them
  Size display;
  Size fit_1080p;  // first window on a 1920x1080 desktop
};

// Every mode of the default card.
const ModeCase modes[] = {
    {{320, 200}, 800, 960, {320, 240}, {1280, 960}},
    {{640, 400}, 1600, 1920, {640, 480}, {1280, 960}},
    {{640, 480}, 1920, 1920, {640, 480}, {1280, 960}},
    {{800, 600}, 2400, 2400, {800, 600}, {800, 600}},
    {{1024, 768}, 3072, 3072, {1024, 768}, {1024, 768}},
    {{1280, 1024}, 4096, 3840, {1365, 1024}, {1365, 1024}},
    {{1600, 1200}, 4800, 4800, {1600, 1200}, {1440, 1080}},
};

TEST(View, EveryModeShowsAtFourToThree) {
  for (const ModeCase& c : modes) {
    SCOPED_TRACE(testing::Message() << c.mode.w << "x" << c.mode.h);
    sdlhost::Aspect a = sdlhost::mode_aspect(c.mode);
    EXPECT_EQ(a.x, c.x_aspect);
    EXPECT_EQ(a.y, c.y_aspect);
    Size d = sdlhost::display_size(c.mode);
    EXPECT_EQ(d, c.display);
    // The shape of mode width x_aspect : height y_aspect, to within a pixel's rounding.
    EXPECT_LE(std::abs(d.w * 3 - d.h * 4), 3);
    EXPECT_GE(d.w, c.mode.w);  // no pixel is shown smaller than one window pixel
    EXPECT_GE(d.h, c.mode.h);
    EXPECT_EQ(sdlhost::fit_window_size(c.mode, 0, {1920, 1080}), c.fit_1080p);
  }
}

// The usable area is the desktop less its panels; the frame is what the decorations add
// to the window's width and height.
TEST(View, TheWindowIsTheLargestWholeMultipleThatFitsWithItsFrame) {
  struct Case {
    Size usable, frame, mode;
    int scale;
    Size window;
  };
  const Size text{640, 350};
  const Case cases[] = {
      {{1024, 740}, {2, 26}, {320, 200}, 0, {640, 480}},
      {{1024, 740}, {2, 26}, text, 0, {640, 480}},
      {{1024, 740}, {2, 26}, {1024, 768}, 0, {952, 714}},  // shrunk to its shape
      {{1024, 740}, {2, 26}, {1600, 1200}, 0, {952, 714}},
      {{1024, 768}, {0, 0}, {1024, 768}, 0, {1024, 768}},  // exactly, without a frame
      {{1920, 1050}, {0, 30}, {320, 200}, 0, {1280, 960}},
      {{1920, 1050}, {0, 30}, {640, 480}, 0, {1280, 960}},
      {{1920, 1050}, {0, 30}, {800, 600}, 0, {800, 600}},
      {{1920, 1050}, {0, 30}, {1280, 1024}, 0, {1360, 1020}},
      {{3840, 2120}, {0, 30}, {320, 200}, 0, {2560, 1920}},  // 9 times would lose the bottom
      {{3840, 2160}, {0, 0}, {320, 200}, 0, {2880, 2160}},
      {{3840, 2120}, {0, 30}, {1024, 768}, 0, {2048, 1536}},
      {{3840, 2120}, {0, 30}, {1600, 1200}, 0, {1600, 1200}},
      {{3840, 2120}, {0, 30}, {320, 200}, 3, {960, 720}},      // --scale as asked where it fits
      {{3840, 2120}, {0, 30}, {1600, 1200}, 3, {1600, 1200}},  // and never beyond the screen
      {{1920, 1050}, {0, 30}, {1600, 1200}, 2, {1360, 1020}},
      {{0, 0}, {0, 0}, {320, 200}, 0, {320, 240}},  // no known desktop: the display size
      {{0, 0}, {0, 0}, {320, 200}, 2, {640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode.w << "x" << c.mode.h << " scale " << c.scale << " on "
                                    << c.usable.w << "x" << c.usable.h);
    EXPECT_EQ(sdlhost::fit_window_size(c.mode, c.scale, c.usable, c.frame), c.window);
  }
}

TEST(View, LetterboxCentresTheLargestFittingPicture) {
  struct Case {
    Size display, window;
    Rect place;
  };
  const Case cases[] = {
      {{320, 240}, {1280, 960}, {0, 0, 1280, 960}},      // exact
      {{320, 240}, {1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
      {{320, 240}, {800, 1000}, {0, 200, 800, 600}},     // bars above and below
      {{1365, 1024}, {1365, 1024}, {0, 0, 1365, 1024}},
      {{320, 240}, {641, 480}, {0, 0, 640, 480}},  // an odd pixel of bar stays at the right
      {{320, 240}, {1, 1}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.w << "x" << c.window.h);
    EXPECT_EQ(sdlhost::letterbox(c.display, c.window), c.place);
  }
}

TEST(View, TicksFallDueAtTheTimersRate) {
  EXPECT_EQ(sdlhost::ticks_at(0), 0u);
  EXPECT_EQ(sdlhost::ticks_at(1000000), 18u);
  EXPECT_EQ(sdlhost::ticks_at(3600000000ull), 65543u);  // an hour
  for (uint64_t n : {1ull, 2ull, 17ull, 18ull, 65543ull, 1000000ull, 123456789ull}) {
    SCOPED_TRACE(n);
    uint64_t due = sdlhost::tick_due_us(n);
    EXPECT_EQ(sdlhost::ticks_at(due), n);  // a halt that waits until due sees the tick
    EXPECT_EQ(sdlhost::ticks_at(due - 1), n - 1);
  }
  EXPECT_EQ(sdlhost::ticks_of_day(0), 0u);
  EXPECT_EQ(sdlhost::ticks_of_day(60000), 1092u);
  EXPECT_EQ(sdlhost::ticks_of_day(86399999), 0x1800AFu);  // the last tick of a day
}

}  // namespace

namespace {

TEST(View, WindowPixelsPointAtPicturePixels) {
  struct Case {
    Rect place;
    Size mode;
    int x, y;
    sdlhost::Point expect;
  };
  const Case cases[] = {
      {{0, 0, 1280, 960}, {320, 200}, 0, 0, {0, 0}},
      {{0, 0, 1280, 960}, {320, 200}, 1279, 959, {319, 199}},
      {{0, 0, 1280, 960}, {320, 200}, 4, 5, {1, 1}},
      {{160, 0, 960, 720}, {320, 200}, 160, 719, {0, 199}},
      {{160, 0, 960, 720}, {320, 200}, 159, 0, {-1, 0}},        // in the bar left of it
      {{160, 0, 960, 720}, {320, 200}, 1120, 360, {320, 100}},  // right of it
      {{0, 0, 0, 0}, {320, 200}, 10, 10, {-1, -1}},             // nothing shown yet
  };
  for (const Case& c : cases)
    EXPECT_EQ(sdlhost::picture_pixel(c.place, c.mode, c.x, c.y), c.expect) << c.x << "," << c.y;
}

}  // namespace

TEST(View, TitlePartsFollowTheNameJoinedByDashes) {
  EXPECT_EQ(sdlhost::window_title({}), "TAVO!");
  EXPECT_EQ(sdlhost::window_title({"", "paused", ""}), "TAVO! - paused");
  EXPECT_EQ(sdlhost::window_title({"Board of the day 2026-12-26", "paused", "picture saved"}),
            "TAVO! - Board of the day 2026-12-26 - paused - picture saved");
}

// Whole multiples keep every game pixel the same size; by default they are taken where
// they keep 90% of the height that filling would.
TEST(View, WholeScalingWhereItKeepsNinetyPercentOfTheHeight) {
  using host::Scaling;
  struct Case {
    Size mode, window;
    Scaling scaling;
    Rect expect;
  };
  const Case cases[] = {
      {{320, 200}, {1920, 1080}, Scaling::automatic, {320, 40, 1280, 1000}},  // 4 x 5: 93%
      {{320, 200}, {1920, 1080}, Scaling::fill, {240, 0, 1440, 1080}},
      {{320, 200}, {1280, 960}, Scaling::automatic, {0, 0, 1280, 960}},  // 3 x 4 keeps 83%
      {{320, 200}, {1280, 960}, Scaling::whole, {160, 80, 960, 800}},
      {{640, 480}, {1920, 1080}, Scaling::automatic, {240, 0, 1440, 1080}},  // 2 x 2: 89%
      {{640, 480}, {1280, 960}, Scaling::automatic, {0, 0, 1280, 960}},
      {{1600, 1200}, {1024, 768}, Scaling::whole, {0, 0, 1024, 768}},  // not even once: filled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode.w << "x" << c.mode.h << " in " << c.window.w << "x"
                                    << c.window.h << " " << host::scaling_name(c.scaling));
    EXPECT_EQ(sdlhost::picture_place(c.mode, c.window, c.scaling), c.expect);
  }
  host::Scaling s = Scaling::automatic;
  EXPECT_TRUE(host::parse_scaling("fill", &s));
  EXPECT_EQ(s, Scaling::fill);
  EXPECT_FALSE(host::parse_scaling("Fill", &s));
}
