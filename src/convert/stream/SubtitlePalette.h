#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The sub-picture colours as FFmpeg's dvdsub decoder takes them: 16 "rrggbb" texts joined by ",". Empty for
// a palette that is all zero (a disc that sets none): FFmpeg's own colours are better than 16 times green.
QString PaletteArgument(const std::array<uint32_t, 16>& ycrcb);
