#include "VobuMap.h"

#include "convert/stream/ProgramStreamPacks.h"

#include <algorithm>

#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

TVobuMap::TVobuMap(const uint32_t* starts, size_t count, TLook look)
    : FStarts(starts, count), FLook(std::move(look)) {
    FInOrder = std::is_sorted(FStarts.begin(), FStarts.end());
}

std::vector<uint32_t> TVobuMap::Within(uint32_t first, uint32_t last) const {
    std::vector<uint32_t> vobus;
    if (!FInOrder)
        return vobus; // a damaged map: no place is taken from it
    for (auto at = std::lower_bound(FStarts.begin(), FStarts.end(), first);
         at != FStarts.end() && *at <= last; ++at)
        vobus.push_back(*at);
    if (!vobus.empty() && vobus.front() != first)
        vobus.clear();
    return vobus;
}

int64_t TVobuMap::StartPtm(uint32_t sector) const {
    unsigned char pack[kPackBytes];
    if (!FLook || !FLook(sector, pack) || !IsNavPack(pack))
        return -1;
    pci_t pci;
    navRead_PCI(&pci, pack + 0x2d);
    return int64_t(pci.pci_gi.vobu_s_ptm);
}

int64_t TVobuMap::CountUpTo(const std::vector<uint32_t>& vobus, int64_t ticks) const {
    const int64_t first = vobus.empty() ? -1 : StartPtm(vobus.front());
    if (first < 0)
        return -1;
    // Halving the cell's VOBUs: a two-hour cell takes some seventeen packs.
    size_t below = 1, above = vobus.size(); // [0, below) begin by ticks, [above, end) after it
    while (below < above) {
        const size_t middle = below + (above - below) / 2;
        const int64_t ptm = StartPtm(vobus[middle]);
        if (ptm < first)
            return -1; // not a navigation pack, or another clock: the map cannot be followed
        if (ptm - first <= ticks)
            below = middle + 1;
        else
            above = middle;
    }
    return int64_t(below);
}

double TVobuMap::SecondsAfterFirst(const std::vector<uint32_t>& vobus, size_t k) const {
    const int64_t first = k < vobus.size() ? StartPtm(vobus.front()) : -1,
                  ptm = first < 0 ? -1 : StartPtm(vobus[k]);
    return first < 0 || ptm < first ? -1 : double(ptm - first) / 90000;
}

bool SoundAheadOf(const unsigned char* nav, uint32_t& packs) {
    if (!IsNavPack(nav))
        return false;
    dsi_t dsi;
    navRead_DSI(&dsi, const_cast<unsigned char*>(nav) + DSI_START_BYTE); // the library only reads it
    packs = 0;
    bool told = false;
    for (int k = 0; k < 8; ++k) {
        const uint16_t sync = dsi.synci.a_synca[k];
        const uint32_t offset = sync & 0x3fff;
        if (sync == 0)
            continue; // no such stream
        if (offset == 0x3fff)
            return false; // none of its sound here: where its last sound lies is not told
        told = true;
        if (!(sync & 0x8000)) // ahead of the navigation pack, not behind it
            packs = std::max(packs, offset);
    }
    return told;
}
