/*
 * Checks line drawing against line_points, the reference walk, and against hand-written pixel
 * lists. Typically a test draws in color 1 or raises pixels by one with an Increment table, then
 * `lit` reads back which pixels of video memory are not 0 and compares them with the expected
 * points in row order. Clipping tests narrow the limits in gfx_mode and look for stray pixels
 * outside them. The screen has to be cleared before such a draw, since `lit` can't tell new pixels
 * from old ones.
 */
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "fixture.h"
#include "model.h"

namespace {

using namespace gfxtest;
using Points = std::vector<std::pair<int, int>>;

class GfxLines : public GfxTest {
 protected:
  void SetUp() override {
    boot();
    ASSERT_EQ(gfx_init_system(), 1);
    ASSERT_NE(gfx_use_mode(0), nullptr);
  }
  // The pixels that are not 0, row by row.
  static Points lit() {
    Points pts;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++)
        if (vram(x, y)) pts.push_back({x, y});
    return pts;
  }
  // Sorts by row and then by column, the order in which `lit` finds pixels. Duplicates stay in, so
  // a point listed twice fails the comparison.
  static Points sorted(Points p) {
    std::sort(p.begin(), p.end(), [](auto a, auto b) {
      return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    return p;
  }
};

TEST_F(GfxLines, WalkPlotsTheExpectedPixels) {
  const struct {
    int16_t x1, y1, x2, y2;
    Points want;  // in drawing order
  } cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},
      {2, 1, 0, 0, {{2, 1}, {1, 1}, {0, 0}}},
      {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
      {1, 2, 0, 0, {{1, 2}, {1, 1}, {0, 0}}},
      {5, 5, 5, 5, {{5, 5}}},
      {10, 10, 13, 7, {{10, 10}, {11, 9}, {12, 8}, {13, 7}}},
      {3, 9, 3, 6, {{3, 9}, {3, 8}, {3, 7}, {3, 6}}},
      {9, 4, 6, 4, {{9, 4}, {8, 4}, {7, 4}, {6, 4}}},
  };
  // From (0, 0) to (4, 2), column 1 is at y = 0.5, a tie that stays on row 0; column 2 reaches 1,
  // and column 3 at 1.5 stays on row 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    gfx_set_screen(0);
    gfx_fset_line(c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(lit(), sorted(c.want));
    // The rmw walk visits each of those pixels exactly once.
    Increment inc;
    gfx_set_screen(0);
    gfx_frmw_line(c.x1, c.y1, c.x2, c.y2, inc.t);
    EXPECT_EQ(lit(), sorted(c.want));
    // The screen was 0 and a visit adds one, so a second visit would leave 2.
    for (auto [x, y] : c.want) EXPECT_EQ(vram(x, y), 1);
    EXPECT_EQ(line_points(c.x1, c.y1, c.x2, c.y2), c.want);  // the reference agrees
  }
}

// At a half-way tie the minor coordinate stays, so the two directions differ.
TEST_F(GfxLines, DirectionDecidesTheTie) {
  gfx_set_line(0, 0, 2, 1, 1);
  gfx_set_line(2, 1, 0, 0, 2);
  // The lines share their ends, where the later color 2 wins; column 1 is the tie, and each
  // direction keeps the row it came from.
  EXPECT_EQ(vram(1, 0), 1);
  EXPECT_EQ(vram(1, 1), 2);
  EXPECT_EQ(vram(0, 0), 2);
  EXPECT_EQ(vram(2, 1), 2);
}

TEST_F(GfxLines, ClippedLines) {
  const struct {
    const char* what;
    int16_t x1, y1, x2, y2;
    Points want;
  } cases[] = {
      {"over the left edge", -10, 0, 10, 20, line_points(0, 10, 10, 20)},
      {"over the right and bottom edges", 300, 190, 330, 210, line_points(300, 190, 313, 199)},
      {"both ends left", -5, 0, -1, 100, {}},
      {"both ends below", 0, 200, 300, 250, {}},
      {"past the top-left corner", -1, 0, 0, -1, {}},
      {"past the bottom-right corner", 318, 201, 321, 198, {}},
      {"along the top edge", -40, 0, 400, 0, line_points(0, 0, 319, 0)},
      {"down the right edge", 319, -3, 319, 250, line_points(319, 0, 319, 199)},
      {"inside", 12, 34, 56, 78, line_points(12, 34, 56, 78)},
  };
  // The second case is cut at row 199, where x is 300 + 9 * 30 / 20 = 313.5, so it ends at column
  // 313. The two corner cases have ends beyond different edges, so no single edge rules them out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gfx_set_screen(0);
    gfx_set_line(c.x1, c.y1, c.x2, c.y2, 1);
    EXPECT_EQ(lit(), sorted(c.want));
  }
}

// Rounding toward zero leaves an end point of this line outside the clip rectangle.
// Nothing outside may be drawn, and the clipped line's pixels inside are. The same line one
// pixel down and right against limits one pixel in shows any stray pixel on the screen.
TEST_F(GfxLines, LineGrazingACornerDrawsOnlyInside) {
  for (int16_t d : {0, 1}) {
    SCOPED_TRACE(d);
    const Clip clip{d, 319 - d, d, 199 - d};
    gfx_mode.x_min = d, gfx_mode.x_max = int16_t(319 - d);
    gfx_mode.y_min = d, gfx_mode.y_max = int16_t(199 - d);
    // With d = 0 the line meets column 0 at y = -73 + 107 * 648 / 956, about -0.47, just above the
    // corner; rounding toward zero makes that row 0.
    int16_t x1 = int16_t(648 + d), y1 = int16_t(-73 + d), x2 = int16_t(-308 + d),
            y2 = int16_t(34 + d);
    // gfx_clip_line changes its arguments in place, so these hold the clipped ends from here on,
    // and the draw calls below spell out the original ends again.
    ASSERT_EQ(gfx_clip_line(x1, y1, x2, y2), 1);
    // Guards the choice of line: with both ends inside, the test would not exercise its case.
    EXPECT_FALSE(clip.in(x1, y1) && clip.in(x2, y2));
    Points want;
    for (auto [x, y] : line_points(x1, y1, x2, y2))
      if (clip.in(x, y)) want.push_back({x, y});
    EXPECT_FALSE(want.empty());
    for (int form = 0; form < 2; form++) {
      // The fast form ignores the limits and clears the whole screen; gfx_set_screen would clear
      // just the narrowed rectangle and keep strays from the round before.
      gfx_fset_block(0, 319, 0, 199, 0);
      Increment inc;
      if (form == 0)
        gfx_set_line(int16_t(648 + d), int16_t(-73 + d), int16_t(-308 + d), int16_t(34 + d), 1);
      else
        gfx_rmw_line(int16_t(648 + d), int16_t(-73 + d), int16_t(-308 + d), int16_t(34 + d), inc.t);
      EXPECT_EQ(lit(), sorted(want));
    }
  }
}

// Many random lines against a small clip rectangle: no pixel outside it, ever, and every
// line that lies inside is drawn as it is.
TEST_F(GfxLines, RandomLinesNeverLeaveTheClipRectangle) {
  const Clip clip{100, 131, 60, 77};
  // Cleared before the limits are narrowed, since afterwards gfx_set_screen would reach only the
  // clip rectangle.
  gfx_set_screen(0);
  gfx_mode.x_min = int16_t(clip.left), gfx_mode.x_max = int16_t(clip.right);
  gfx_mode.y_min = int16_t(clip.top), gfx_mode.y_max = int16_t(clip.bottom);
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> kind(0, 9), wide(-400, 700), close(80, 150),
      any(-32768, 32767);
  Increment inc;
  for (int i = 0; i < 20000; i++) {
    auto coord = [&] {
      // About half of the coordinates fall near the rectangle, four in ten farther out, and one in
      // ten anywhere in the 16-bit range.
      const int k = kind(rng);
      return int16_t(k < 5 ? close(rng) : k < 9 ? wide(rng) : any(rng));
    };
    const int16_t x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
    if (i % 2 == 0) {
      gfx_rmw_line(x1, y1, x2, y2, inc.t);
      continue;
    }
    const uint8_t color = uint8_t(1 + i % 200);
    gfx_set_line(x1, y1, x2, y2, color);
    if (clip.in(x1, y1) && clip.in(x2, y2)) {
      // Checked at once, because later lines may draw over these pixels.
      for (auto [x, y] : line_points(x1, y1, x2, y2)) ASSERT_EQ(vram(x, y), color);
    }
  }
  size_t inside = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      if (clip.in(x, y))
        inside += vram(x, y) != 0;
      else
        ASSERT_EQ(vram(x, y), 0) << x << "," << y;
    }
  EXPECT_GT(inside, 0u);
}

// Against limits away from the screen's edges, far end points make the clipping products
// exceed 32 bits; these lines pass outside the clip rectangle and draw nothing.
TEST_F(GfxLines, FarEndPointsAgainstInnerLimitsAreClippedExactly) {
  gfx_set_screen(0);
  gfx_mode.x_min = 100, gfx_mode.x_max = 131, gfx_mode.y_min = 60, gfx_mode.y_max = 77;
  const int16_t lines[][4] = {{-32768, 32725, 128, -32639}, {-32768, -32684, 107, 32728}};
  Increment inc;
  // The first line spans 65364 rows, and column 100 is 32868 columns from its start: the product
  // 2148383952 is above 2147483647, the signed 32-bit limit. The second call swaps the ends, so
  // both directions are tried.
  for (const auto& l : lines) {
    gfx_set_line(l[0], l[1], l[2], l[3], 1);
    gfx_rmw_line(l[2], l[3], l[0], l[1], inc.t);
  }
  EXPECT_EQ(lit(), Points{});
}

TEST_F(GfxLines, VerticalAndHorizontalSegments) {
  Increment inc;
  const struct {
    const char* what;
    void (*draw)(const uint8_t*);
    Points want;
  } cases[] = {
      {"vline over both limits", [](const uint8_t*) { gfx_set_vline(7, -5, 300, 1); },
       line_points(7, 0, 7, 199)},
      {"vline reversed", [](const uint8_t*) { gfx_set_vline(7, 20, 10, 1); }, {}},
      {"vline left of the screen", [](const uint8_t*) { gfx_set_vline(-1, 0, 10, 1); }, {}},
      {"vline right of the screen", [](const uint8_t*) { gfx_set_vline(320, 0, 10, 1); }, {}},
      {"vline below", [](const uint8_t*) { gfx_set_vline(5, 200, 300, 1); }, {}},
      {"rmw vline", [](const uint8_t* t) { gfx_rmw_vline(9, 198, 250, t); },
       line_points(9, 198, 9, 199)},
      {"fast vline", [](const uint8_t*) { gfx_fset_vline(0, 3, 5, 1); }, line_points(0, 3, 0, 5)},
      {"hline over both limits", [](const uint8_t*) { gfx_set_hline(50, -9, 1000, 1); },
       line_points(0, 50, 319, 50)},
      {"hline above", [](const uint8_t*) { gfx_set_hline(-1, 0, 10, 1); }, {}},
      {"hline below", [](const uint8_t*) { gfx_set_hline(200, 0, 10, 1); }, {}},
      {"hline reversed", [](const uint8_t*) { gfx_set_hline(5, 10, 9, 1); }, {}},
      {"hline right of the screen", [](const uint8_t*) { gfx_set_hline(5, 320, 400, 1); }, {}},
      {"rmw hline", [](const uint8_t* t) { gfx_rmw_hline(0, -3, 2, t); }, line_points(0, 0, 2, 0)},
      {"fast rmw hline", [](const uint8_t* t) { gfx_frmw_hline(199, 317, 319, t); },
       line_points(317, 199, 319, 199)},
      {"fast rmw vline", [](const uint8_t* t) { gfx_frmw_vline(319, 197, 199, t); },
       line_points(319, 197, 319, 199)},
      {"fast hline", [](const uint8_t*) { gfx_fset_hline(1, 4, 4, 1); }, {{4, 1}}},
  };
  // Vertical calls take column, first row, last row, and horizontal ones row, first column, last
  // column, while the points are (x, y): gfx_fset_hline(1, 4, 4, 1) lights {4, 1}. The table is
  // passed to each entry, used or not, so that one function type fits them all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gfx_set_screen(0);
    c.draw(inc.t);
    EXPECT_EQ(lit(), sorted(c.want));
  }
}

}  // namespace
