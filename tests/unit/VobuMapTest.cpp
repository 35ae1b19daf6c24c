// Finding a time in a title set's map of VOBUs from a few navigation packs, where a VOBU's sound begins, and
// whether a group of pictures needs the one before it.
#include "convert/stream/VobuMap.h"
#include "convert/stream/ProgramStreamPacks.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

using TPack = std::array<unsigned char, kPackBytes>;

void Put32(unsigned char* at, uint32_t value) {
    at[0] = uint8_t(value >> 24), at[1] = uint8_t(value >> 16), at[2] = uint8_t(value >> 8),
    at[3] = uint8_t(value);
}

// A navigation pack whose VOBU's first picture is shown at ptm, and whose sound syncs are syncs.
TPack NavPack(uint32_t ptm, std::array<uint16_t, 8> syncs = {}) {
    TPack pack{};
    pack[2] = 1, pack[3] = 0xba;
    pack[40] = 1, pack[41] = 0xbf;
    pack[1026] = 1, pack[1027] = 0xbf;
    Put32(pack.data() + 0x39, ptm);
    constexpr int kSyncs = 0x407 + 32 + 148 + 54 + 168; // the DSI's sync information
    for (size_t k = 0; k < syncs.size(); ++k)
        pack[kSyncs + 2 * k] = uint8_t(syncs[k] >> 8), pack[kSyncs + 2 * k + 1] = uint8_t(syncs[k]);
    return pack;
}

// A cell of VOBUs at sectors 100, 120, ... each half a second long from ptm 90000, read through a look
// that counts its reads and fails at the sectors in bad.
struct TDisc {
    std::map<uint32_t, TPack> Packs;
    std::vector<uint32_t> Starts;
    std::vector<uint32_t> Bad;
    int Reads = 0;
    explicit TDisc(int vobus) {
        for (int i = 0; i < vobus; ++i) {
            Starts.push_back(uint32_t(100 + 20 * i));
            Packs[Starts.back()] = NavPack(uint32_t(90000 + 45000 * i));
        }
    }
    TVobuMap Map() {
        return TVobuMap(Starts.data(), Starts.size(), [this](uint32_t sector, unsigned char* into) {
            ++Reads;
            if (std::find(Bad.begin(), Bad.end(), sector) != Bad.end() || !Packs.count(sector))
                return false;
            std::copy(Packs[sector].begin(), Packs[sector].end(), into);
            return true;
        });
    }
};

TEST(VobuMap, FindsATimeFromAFewPacks) {
    const struct {
        const char* Name;
        double Seconds; // after the cell's first VOBU
        int64_t Count;  // how many VOBUs begin by then
    } cases[] = {
        {"at the first", 0, 1},        {"inside the first", 0.3, 1},
        {"where one begins", 50, 101}, {"a tick before it", 49.99999, 100},
        {"past the last", 1000, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDisc disc(2000);
        const TVobuMap map = disc.Map();
        const std::vector<uint32_t> vobus = map.Within(100, 100 + 20 * 2000 - 1);
        ASSERT_EQ(vobus.size(), 2000u);
        EXPECT_EQ(map.CountUpTo(vobus, std::llround(c.Seconds * 90000)), c.Count);
        EXPECT_LE(disc.Reads, 13); // the first, then halving 2000
    }
}

TEST(VobuMap, GivesNoPlaceWhereTheMapOrAPackCannotTell) {
    TDisc disc(100);
    // A cell's part of the map: only the VOBUs within it, and none when no VOBU begins at its first sector.
    EXPECT_EQ(disc.Map().Within(140, 199), (std::vector<uint32_t>{140, 160, 180}));
    EXPECT_TRUE(disc.Map().Within(141, 199).empty());
    // A pack that cannot be read, or times that go back, stop the search.
    std::vector<uint32_t> vobus = disc.Map().Within(100, 2099);
    disc.Bad = {100 + 20 * 50};
    EXPECT_EQ(disc.Map().CountUpTo(vobus, 90000 * 30), -1);
    disc.Bad.clear();
    disc.Packs[100 + 20 * 50] = NavPack(10);
    EXPECT_EQ(disc.Map().CountUpTo(vobus, 90000 * 30), -1);
    // A map out of order (a damaged information file) is not used.
    std::swap(disc.Starts[3], disc.Starts[4]);
    EXPECT_TRUE(disc.Map().Within(100, 2099).empty());
}

TEST(VobuMap, TheSoundAheadOfANavigationPack) {
    const struct {
        const char* Name;
        std::array<uint16_t, 8> Syncs;
        bool Told;
        uint32_t Packs;
    } cases[] = {
        {"the furthest stream", {0x42, 0x61, 0, 0, 0, 0, 0, 0}, true, 0x61},
        {"one behind the pack", {0x8010, 0x20, 0, 0, 0, 0, 0, 0}, true, 0x20},
        {"all behind it", {0x8010, 0, 0, 0, 0, 0, 0, 0}, true, 0},
        {"none here", {0x3fff, 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"one stream with none here", {0x40, 0x3fff, 0, 0, 0, 0, 0, 0}, false, 0},
        {"no streams", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        uint32_t packs = 99;
        EXPECT_EQ(SoundAheadOf(NavPack(0, c.Syncs).data(), packs), c.Told);
        if (c.Told)
            EXPECT_EQ(packs, c.Packs);
    }
}

} // namespace

namespace {

// A pack of MPEG-2 video holding a group of pictures' header with the given flags byte (closed_gop 0x40,
// broken_link 0x20, after the time code) and its first picture's header with that temporal reference.
TPack GroupPack(unsigned char flags, int reference) {
    TPack pack{};
    pack[2] = 1, pack[3] = 0xba, pack[4] = 0x44; // an MPEG-2 pack header, no stuffing
    unsigned char* pes = pack.data() + 14;
    const unsigned char video[] = {0,
                                   0,
                                   1,
                                   0xb8,
                                   0,
                                   0,
                                   0,
                                   flags,
                                   0,
                                   0,
                                   1,
                                   0,
                                   uint8_t(reference >> 2),
                                   uint8_t((reference & 3) << 6 | 0x08),
                                   0,
                                   0};
    const int length = 3 + int(sizeof video);
    const unsigned char header[] = {0, 0, 1, 0xe0, uint8_t(length >> 8), uint8_t(length), 0x80, 0, 0};
    std::copy(std::begin(header), std::end(header), pes);
    std::copy(std::begin(video), std::end(video), pes + sizeof header);
    return pack;
}

TEST(VobuMap, AGroupThatNeedsTheOneBeforeIt) {
    const struct {
        const char* Name;
        unsigned char Flags;
        int Reference;
        bool Open;
    } cases[] = {
        {"two pictures shown ahead of its first", 0x00, 2, true},
        {"closed", 0x40, 2, false},
        {"its link broken by an edit", 0x20, 2, false},
        {"not closed, but nothing shown ahead of its first", 0x00, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(OpensOpenGroup(GroupPack(c.Flags, c.Reference).data(), 1), c.Open);
    }
}

} // namespace
