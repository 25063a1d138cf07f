/*
 * Checks the sixteen block pictures in map_tbl and the functions that draw, ignite and recolour
 * blocks on the screen. A kind is a set of four arm bits, and its picture is a square of map_size
 * x map_size bytes stored row by row. The Pieces tests run in two modes, deriving the expected
 * geometry from map_size and comparing both the stored pictures and the pixels drawn from them.
 * Other tests pin the overlaps of rims with literal art, make picture allocations fail, and check
 * that the title pattern's pieces join up.
 */
#include "game/pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/colors.h"
#include "game/screen_rig.h"
#include "game/settings.h"

namespace {

using Picture = std::vector<uint8_t>;

// Modes 0 (s = 14, rim 1) and 2 (640 x 480: s = 21, rim 2).
class Pieces : public rig::Screen, public ::testing::WithParamInterface<int16_t> {
 protected:
  void SetUp() override {
    // The mode must be up first, because everything below is computed from the map_size it sets.
    bring_up(GetParam());
    s = map_size;
    // Size 14 gives l = 70 / 12 = 5 and w = 1, so the core spans 5 to 8; size 21 gives l = 105 /
    // 12 = 8 and w = 2, so it spans 8 to 12.
    l = s * 5 / 12;
    w = s / 8;
    xa = l;
    xb = s - 1 - l;
    mid = (s - 1) / 2;
  }

  // Returns a copy, which stays valid after the table's own memory is freed.
  Picture picture(int kind) const { return Picture(map_tbl[kind], map_tbl[kind] + s * s); }
  uint8_t at(int kind, int x, int y) const { return map_tbl[kind][y * s + x]; }

  // Across an arm at the square's edge: dark rim, path, light rim, lit from the top right.
  // p runs left to right (vertical arms) or top to bottom (horizontal arms).
  uint8_t across_arm(int p, bool horizontal) const {
    if (p >= xa && p <= xb) return color_path;
    // The light direction is fixed, so the rim before the path is the top one of a horizontal arm
    // (light) or the left one of a vertical arm (dark).
    if (p >= xa - w && p < xa) return horizontal ? color_path_light : color_path_dark;
    if (p > xb && p <= xb + w) return horizontal ? color_path_dark : color_path_light;
    return color_green;
  }

  int s = 0, l = 0, w = 0, xa = 0, xb = 0, mid = 0;
};

INSTANTIATE_TEST_SUITE_P(BlockSizes, Pieces, ::testing::Values(0, 2));

TEST_P(Pieces, SizesOfTheMode) {
  EXPECT_EQ(s, GetParam() == 0 ? 14 : 21);
  // Literal numbers anchor the formulas in SetUp, which the other tests rely on for their
  // expectations.
  if (s == 14) {
    EXPECT_EQ(xa, 5);
    EXPECT_EQ(xb, 8);
    EXPECT_EQ(w, 1);
  }
}

TEST_P(Pieces, KindZeroIsPlainGreenAndCornersAreAlwaysGreen) {
  for (uint8_t v : picture(0)) ASSERT_EQ(v, color_green);
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(at(k, 0, 0), color_green);
    EXPECT_EQ(at(k, s - 1, 0), color_green);
    EXPECT_EQ(at(k, 0, s - 1), color_green);
    EXPECT_EQ(at(k, s - 1, s - 1), color_green);
  }
}

TEST_P(Pieces, CoreIsPathInEveryKind) {
  for (int k = 1; k < 16; ++k)
    for (int y = xa; y <= xb; ++y)
      for (int x = xa; x <= xb; ++x) ASSERT_EQ(at(k, x, y), color_path) << k;
}

TEST_P(Pieces, ArmsMeetTheEdgeOnlyInTheMiddle) {
  for (int k = 1; k < 16; ++k) {
    SCOPED_TRACE(testing::Message() << "kind " << k);
    for (int p = 0; p < s; ++p) {
      const uint8_t none = color_green;
      EXPECT_EQ(at(k, s - 1, p), k & arm_right ? across_arm(p, true) : none) << "right " << p;
      EXPECT_EQ(at(k, p, 0), k & arm_up ? across_arm(p, false) : none) << "top " << p;
      EXPECT_EQ(at(k, 0, p), k & arm_left ? across_arm(p, true) : none) << "left " << p;
      EXPECT_EQ(at(k, p, s - 1), k & arm_down ? across_arm(p, false) : none) << "bottom " << p;
    }
  }
}

TEST_P(Pieces, WithoutAnArmTheCoreEndsInItsRim) {
  // From the core's edge outwards along the middle row or column.
  for (int k = 1; k < 16; ++k) {
    SCOPED_TRACE(testing::Message() << "kind " << k);
    // d = xa is the last step inside the square: xb + xa = s - 1 on one side and xa - xa = 0 on
    // the other.
    for (int d = 1; d <= xa; ++d) {
      const bool rim = d <= w;
      auto want = [&](int arm, uint8_t rim_color) {
        // With the arm present the path runs on to the edge; without it come w rim pixels and then
        // background.
        return k & arm ? color_path : rim ? rim_color : color_green;
      };
      EXPECT_EQ(at(k, xb + d, mid), want(arm_right, color_path_light)) << d;
      EXPECT_EQ(at(k, mid, xa - d), want(arm_up, color_path_light)) << d;
      EXPECT_EQ(at(k, xa - d, mid), want(arm_left, color_path_dark)) << d;
      EXPECT_EQ(at(k, mid, xb + d), want(arm_down, color_path_dark)) << d;
    }
  }
}

TEST_P(Pieces, TurningAKindTurnsItsPictureUpToTheRimColours) {
  // The picture turns but the light does not, so a light rim can become a dark one; both are
  // treated as one colour.
  auto plain = [](uint8_t v) { return v == color_path_dark ? color_path_light : v; };
  for (int k = 0; k < 16; ++k) {
    // The bits run right, up, left, down, so a shift by one moves each arm a quarter turn and down
    // wraps round to right. Kind 9 (right and down) becomes 3 (up and right).
    const int turned = ((k << 1) | (k >> 3)) & 15;  // a quarter turn counter-clockwise
    SCOPED_TRACE(testing::Message() << "kind " << k << " -> " << turned);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        ASSERT_EQ(plain(at(turned, x, y)), plain(at(k, s - 1 - y, x))) << x << "," << y;
  }
}

TEST_P(Pieces, PicturesDoNotDependOnWhereTheyWereBuilt) {
  std::vector<Picture> first;
  // Each picture is copied before its memory is released, and the cleared pointer ensures that the
  // comparison below reads newly built pictures.
  for (int k = 0; k < 16; ++k) {
    first.push_back(picture(k));
    pc::farfree(map_tbl[k]);
    map_tbl[k] = nullptr;
  }
  // Bottom-right block of the game board: rows in another window position in mode 2.
  ASSERT_EQ(init_bitmaps(game_board.block_list[game_board.count - 1]), 1);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(picture(k), first[k]) << k;
}

TEST_P(Pieces, DrawBoardCopiesEveryPictureIntoItsSquare) {
  // The kinds cycle through -1 to 15, so negative kinds, which are not drawn, are mixed with every
  // real one; their squares must show the green of the game box.
  for (int n = 0; n < game_board.count; ++n) game_board.block_list[n]->kind = n % 17 - 1;
  draw_board(&game_board);
  for (int n = 0; n < game_board.count; ++n) {
    const BLOCK* b = game_board.block_list[n];
    const Picture want = b->kind < 0 ? Picture(s * s, color_green) : picture(b->kind);
    ASSERT_EQ(rig::square(b->x1, b->y1, s), want) << "block " << n;
  }
  EXPECT_EQ(rig::pixel(game_box.x, game_box.y), color_green_light);
}

TEST_P(Pieces, KindsOutsideTheTableAreNotDrawn) {
  // Works on a copy, so the block in the board's list keeps its kind.
  BLOCK b = *game_board.block_list[0];
  for (int16_t kind : {-1, 16}) {
    // The square is filled with a value that any drawing would overwrite; a kind outside 0 to 15
    // has no entry in map_tbl and must leave every pixel alone.
    gfx_set_block(b.x1, b.x2, b.y1, b.y2, 77);
    b.kind = kind;
    draw_block(&b);
    EXPECT_EQ(rig::square(b.x1, b.y1, s), Picture(s * s, 77)) << kind;
  }
}

TEST_P(Pieces, IgniteSetsTheCentrePathPixelOnFire) {
  BLOCK* b = game_board.block_list[game_board.count / 2];
  // Starts at 1 because kind 0 has no path pixel in its centre to set on fire.
  for (int16_t k = 1; k < 16; ++k) {
    SCOPED_TRACE(k);
    b->kind = k;
    b->state = 0;
    draw_block(b);
    // The side is x2 - x1 + 1 pixels, so for size 14 the centre is x1 + 6, the left of the two
    // middle columns.
    const int cx = (b->x1 + b->x2) / 2, cy = (b->y1 + b->y2) / 2;
    EXPECT_EQ(rig::pixel(cx, cy), color_path);
    ignite_block(b);
    EXPECT_EQ(b->state, 2);
    Picture want = picture(k);
    want[(cy - b->y1) * s + (cx - b->x1)] = color_fire;
    EXPECT_EQ(rig::square(b->x1, b->y1, s), want);
  }
  // ignite_block sets the block's state but does not count it, so the caller has to set burning
  // itself.
  EXPECT_EQ(game_board.burning, 0);
}

TEST_P(Pieces, HighlightThenUnhighlightRestoresTheBlock) {
  BLOCK* b = game_board.block_list[game_board.count - 1];
  b->kind = 13;
  draw_block(b);
  rmw_block(b, highlight);
  Picture lit = picture(13);
  // Only the background changes, since highlight has no effect on the path and its rims.
  for (uint8_t& v : lit)
    if (v == color_green) v = color_selected;
  EXPECT_EQ(rig::square(b->x1, b->y1, s), lit);
  rmw_block(b, unhighlight);
  EXPECT_EQ(rig::square(b->x1, b->y1, s), picture(13));
}

// Where the core's rim, the arms and their rims overlap, the drawing order decides.
// G background, P path, L light rim, D dark rim; 14 x 14 as in the standard mode.
class PieceArt : public rig::Screen {};

TEST_F(PieceArt, OverlapsFollowTheDrawingOrder) {
  struct Case {
    int16_t kind;
    std::vector<std::string> art;
  };
  const std::string g(14, 'G');
  // The corners show who wins. In kind 9 the dark left rim takes (4, 4) and the light right rim
  // takes (9, 9); in kind 6 the light top rim takes (4, 4) and the dark bottom rim (9, 9).
  const Case cases[] = {
      {9,
       {g, g, g, g, "GGGGDLLLLLLLLL", "GGGGDPPPPPPPPP", "GGGGDPPPPPPPPP", "GGGGDPPPPPPPPP",
        "GGGGDPPPPPPPPP", "GGGGDPPPPLDDDD", "GGGGDPPPPLGGGG", "GGGGDPPPPLGGGG", "GGGGDPPPPLGGGG",
        "GGGGDPPPPLGGGG"}},
      {6,
       {"GGGGDPPPPLGGGG", "GGGGDPPPPLGGGG", "GGGGDPPPPLGGGG", "GGGGDPPPPLGGGG", "LLLLLPPPPLGGGG",
        "PPPPPPPPPLGGGG", "PPPPPPPPPLGGGG", "PPPPPPPPPLGGGG", "PPPPPPPPPLGGGG", "DDDDDDDDDDGGGG", g,
        g, g, g}},
  };
  bring_up(0);
  ASSERT_EQ(map_size, 14);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 14; ++x) {
        const char a = c.art[y][x];
        const uint8_t want = a == 'P'   ? color_path
                             : a == 'L' ? color_path_light
                             : a == 'D' ? color_path_dark
                                        : color_green;
        EXPECT_EQ(map_tbl[c.kind][y * 14 + x], want) << x << "," << y;
      }
  }
}

class PictureAllocation : public rig::Screen, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, PictureAllocation, ::testing::Values(1, 9, 16));

TEST_P(PictureAllocation, ShutsDownReportsAndFreesEverythingOnce) {
  // Measured before the graphics and both boards are set up, so the final comparison demands that
  // the failure releases those as well, not just the pictures.
  const long live_before = pc::heap_stats().live;
  ASSERT_EQ(init_graphics(0), 1);
  ASSERT_EQ(init_board(&title_board, &title_box), 1);
  ASSERT_EQ(init_board(&game_board, &game_box), 1);
  // Armed only after the boards exist, so the count covers the pictures alone: 1, 9 and 16 stand
  // for the first, a middle and the last of sixteen.
  pc::heap_fail_nth(GetParam());
  EXPECT_EQ(init_bitmaps(title_board.block_list[0]), 0);
  EXPECT_EQ(machine_.stdout_text(), "\nERROR: Insufficient RAM for bitmaps\n\n");
  EXPECT_FALSE(pc::screen().graphics);
  EXPECT_EQ(map_tbl[GetParam() - 1], nullptr);
  const pc::HeapStats heap = pc::heap_stats();
  EXPECT_EQ(heap.live, live_before);
  EXPECT_EQ(heap.bad_frees, 0);
}

TEST(TitlePattern, EveryArmMeetsAnArmAndNoneLeavesTheBoard) {
  for (int n = 0; n < 140; ++n) {
    const int r = n / 20, c = n % 20, k = title_pattern[n];
    // Squares outside the 7 x 20 pattern count as empty, so an arm pointing off the board finds no
    // partner and fails the check.
    auto kind = [](int rr, int cc) {
      return rr < 0 || rr >= 7 || cc < 0 || cc >= 20 ? 0 : title_pattern[rr * 20 + cc];
    };
    // Facing arms use different bits, so both sides are reduced to bool before they are compared;
    // this also catches an arm in the neighbour that is not answered here.
    EXPECT_EQ(bool(k & arm_right), bool(kind(r, c + 1) & arm_left)) << n;
    EXPECT_EQ(bool(k & arm_up), bool(kind(r - 1, c) & arm_down)) << n;
    EXPECT_EQ(bool(k & arm_left), bool(kind(r, c - 1) & arm_right)) << n;
    EXPECT_EQ(bool(k & arm_down), bool(kind(r + 1, c) & arm_up)) << n;
  }
  // These squares must hold a piece; 122, for instance, is row 6, column 2.
  for (int n : {122, 129, 14, 55}) EXPECT_NE(title_pattern[n], 0) << n;
}

}  // namespace
