#include "CellTimes.h"

#include <cstddef>

namespace {

int Bcd(uint8_t value) {
    return (value >> 4) * 10 + (value & 0x0f);
}

} // namespace

double CellSeconds(uint8_t hour, uint8_t minute, uint8_t second, uint8_t frames) {
    const double fps = (frames >> 6) == 1 ? 25.0 : (frames >> 6) == 3 ? 30000.0 / 1001 : 0;
    const double part = fps > 0 ? Bcd(frames & 0x3f) / fps : 0;
    return Bcd(hour) * 3600.0 + Bcd(minute) * 60.0 + Bcd(second) + part;
}

std::vector<double> ProgramSeconds(const std::vector<TCellTime>& cells, const std::vector<uint8_t>& programMap) {
    // Each cell's start; the cells of an angle block all start where the block does. The sums run in the
    // order the stream reader's do, so that the same table gives the same numbers to the last bit.
    std::vector<double> cellStart(cells.size());
    double at = 0;
    for (size_t i = 0; i < cells.size();) {
        size_t last = i;
        if (cells[i].AngleBlockFirst)
            while (last + 1 < cells.size() && !cells[last].AngleBlockLast)
                ++last;
        for (size_t k = i; k <= last; ++k)
            cellStart[k] = at;
        at += cells[i].Seconds;
        i = last + 1;
    }
    std::vector<double> starts;
    int previous = 0;
    for (const uint8_t first : programMap) {
        if (first <= previous || first > cells.size())
            return {};
        starts.push_back(cellStart[first - 1]);
        previous = first;
    }
    if (starts.empty())
        return {};
    starts.push_back(at);
    return starts;
}
