// Colour-vision views: filters that the hosts apply to the colours they show (and to
// snapshots when asked), never to the game's own pixels or palette. Each view sets the
// game's colours apart by lightness, which every colour vision sees: dark paths, a tinted
// board, a lighter selected piece, bright fire and lifted ash, for players who see red and
// green (or blue and yellow) alike, and for anyone in the high-contrast view.
#pragma once

#include <cstdint>
#include <string>

namespace host {

enum class View { normal, protanopia, deuteranopia, tritanopia, high_contrast };
constexpr int view_count = 5;

// "normal", "protanopia", "deuteranopia", "tritanopia", "high-contrast".
const char* view_name(View view);
bool parse_view(const std::string& name, View* view);
View next_view(View view);  // in the order above, after the last the first again

// count 8-bit RGB colours from in (3 bytes each) through the view into out (in may be out).
void apply_view(View view, const uint8_t* in, uint8_t* out, int count);

// sRGB components and linear light, 0 to 1.
double srgb_to_linear(double c);
double linear_to_srgb(double v);

}  // namespace host
