/*
 * Turns the disc's 16 YCrCb palette entries into FFmpeg's comma-joined rrggbb list, or into
 * nothing when every entry is zero.
 */
#include "SubtitlePalette.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

QString PaletteArgument(const std::array<uint32_t, 16>& ycrcb) {
    if (std::all_of(ycrcb.begin(), ycrcb.end(), [](uint32_t entry) { return entry == 0; }))
        return {};
    QStringList colours;
    for (uint32_t entry : ycrcb) {
        // ITU-R BT.601, studio range, as the disc stores its colours.
        const double y = 1.164 * (int((entry >> 16) & 0xff) - 16);
        const int cr = int((entry >> 8) & 0xff) - 128, cb = int(entry & 0xff) - 128;
        const auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
        const int r = channel(y + 1.596 * cr), g = channel(y - 0.813 * cr - 0.391 * cb),
                  b = channel(y + 2.018 * cb);
        colours << QStringLiteral("%1%2%3")
                       .arg(r, 2, 16, QChar('0'))
                       .arg(g, 2, 16, QChar('0'))
                       .arg(b, 2, 16, QChar('0'));
    }
    return colours.join(',');
}
