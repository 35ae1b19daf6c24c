#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Where a title set's VOBUs begin, from its information file's map of them, searched by the times their
// navigation packs give: a handful of packs read where following the VOBUs one by one reads every one (on a
// drive, a seek each).
class TVobuMap {
public:
    // Reads the 2048-byte pack at sector into pack; false when it cannot be read.
    using TLook = std::function<bool(uint32_t sector, unsigned char* pack)>;
    // starts: the map's count sectors (the first of each VOBU, rising), which must outlive it; look reads
    // the navigation packs.
    TVobuMap(const uint32_t* starts, size_t count, TLook look);

    // The VOBU starts from first to last (one cell's sectors), in order; empty when the map is not in order
    // (damaged) or has no VOBU beginning at first.
    std::vector<uint32_t> Within(uint32_t first, uint32_t last) const;
    // The presentation time (90 kHz) of the first picture of the VOBU at sector; -1 when its navigation pack
    // cannot be read.
    int64_t StartPtm(uint32_t sector) const;
    // How many of vobus (one cell's, as Within gives them) begin no later than ticks after the first one;
    // -1 when a navigation pack cannot be read or the times do not rise.
    int64_t CountUpTo(const std::vector<uint32_t>& vobus, int64_t ticks) const;
    // How long after the first of vobus (one cell's) the k-th begins, in seconds; below 0 when a navigation
    // pack cannot be read or the time goes back.
    double SecondsAfterFirst(const std::vector<uint32_t>& vobus, size_t k) const;

private:
    std::span<const uint32_t> FStarts;
    bool FInOrder = false;
    TLook FLook;
};

// How many packs after the navigation pack nav the first sound of its VOBU begins, the furthest of its audio
// streams (0 where all of it lies behind the pack); false when the pack tells it for none, or tells of a
// stream that has none of its sound in the VOBU.
bool SoundAheadOf(const unsigned char* nav, uint32_t& packs);
