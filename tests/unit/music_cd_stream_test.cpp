// Reading a disc's sectors past a scratch. A scratched disc cannot be had on a test machine
// (an image reads every sector it holds), so a drive that refuses any command touching its
// bad sectors stands in for one.
#include "music/music_cd_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace kestsss::platform {
namespace {

constexpr int SectorBytes = 2352;
constexpr DiscSector From = 100;
constexpr int Count = 15;

// Fills each sector with a byte of its own number; fails a command that touches a bad one.
struct ScratchedDrive {
    std::set<DiscSector> bad;
    int commands = 0;

    bool Read(DiscSector from, int count, std::uint8_t* out) {
        ++commands;
        for (int i = 0; i < count; ++i) {
            if (bad.contains(from + i))
                return false;
            std::fill_n(out + i * SectorBytes, SectorBytes, SectorByte(from + i));
        }
        return true;
    }
    static std::uint8_t SectorByte(DiscSector sector) {
        return static_cast<std::uint8_t>(sector % 200 + 1);
    }
};

// The byte each sector of the chunk came back filled with (0: silence).
std::vector<int> SectorBytesOf(const std::vector<std::uint8_t>& chunk) {
    std::vector<int> bytes;
    for (int i = 0; i < Count; ++i) {
        const auto* sector = chunk.data() + i * SectorBytes;
        const bool uniform = std::all_of(sector, sector + SectorBytes,
                                         [&](std::uint8_t byte) { return byte == sector[0]; });
        bytes.push_back(uniform ? sector[0] : -1);
    }
    return bytes;
}

std::vector<int> Expected(const std::set<DiscSector>& silent) {
    std::vector<int> bytes;
    for (int i = 0; i < Count; ++i)
        bytes.push_back(silent.contains(From + i) ? 0 : ScratchedDrive::SectorByte(From + i));
    return bytes;
}

std::set<DiscSector> WholeChunk() {
    std::set<DiscSector> sectors;
    for (DiscSector sector = From; sector < From + Count; ++sector)
        sectors.insert(sector);
    return sectors;
}

TEST(CdSectors, OnlyTheSectorsThatCannotBeReadPlayAsSilence) {
    const struct {
        const char* what;
        std::set<DiscSector> bad;
        int commands;
    } cases[] = {
        {"a clean chunk in one command", {}, 1},
        {"one scratch in the middle", {From + 7}, 1 + Count},
        {"the first and the last sector", {From, From + Count - 1}, 1 + Count},
        {"nothing readable", WholeChunk(), 1 + Count},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchedDrive drive{c.bad};
        std::vector<std::uint8_t> chunk(Count * SectorBytes, 0xEE);
        ReadSectorsOrSilence([&](DiscSector from, int count,
                                 std::uint8_t* out) { return drive.Read(from, count, out); },
                             From, Count, chunk.data(), [] { return true; });
        EXPECT_EQ(SectorBytesOf(chunk), Expected(c.bad));
        EXPECT_EQ(drive.commands, c.commands);
    }
}

// A stop or a move while sectors are read one by one: the rest are not asked of the drive,
// which may spend seconds on each bad one.
TEST(CdSectors, ReadingOneByOneEndsWhenTheSectorsAreNoLongerWanted) {
    ScratchedDrive drive{{From + 2}};
    std::vector<std::uint8_t> chunk(Count * SectorBytes, 0xEE);
    int asked = 0;
    ReadSectorsOrSilence(
        [&](DiscSector from, int count, std::uint8_t* out) { return drive.Read(from, count, out); },
        From, Count, chunk.data(), [&] { return ++asked <= 4; });
    EXPECT_EQ(drive.commands, 1 + 4);
    std::set<DiscSector> silent = {From + 2};
    for (DiscSector sector = From + 4; sector < From + Count; ++sector)
        silent.insert(sector);
    EXPECT_EQ(SectorBytesOf(chunk), Expected(silent));
}

}  // namespace
}  // namespace kestsss::platform
