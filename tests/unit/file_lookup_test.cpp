/*
 * Builds small directory trees and checks which spelling FindFileIgnoringCase returns for a path
 * written in another case. The result carries the names as they are on the disk, or is empty when
 * some component has no match. Several cases need a file system that tells upper case from lower.
 */
#include "files/file_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_windows_dir.h"

namespace kestsss::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileLookupTest, FindsANameWithoutRegardToCaseOneComponentAtATime) {
    test::TempWindowsDir dir;
    fs::create_directories(dir.Path() / "Sounds" / "Edge");
    dir.Write("Sounds/Edge/OW!.WAV", "");
    dir.Write("Sounds/Edge/exact.wav", "");
    dir.Write("Sounds/Edge/EXACT.WAV", "");
    dir.Write("PIZZA.BMP", "");
    const std::string base = dir.Path().string() + "/";

    EXPECT_EQ(FindFileIgnoringCase(base + "Sounds/Edge/OW!.WAV"), base + "Sounds/Edge/OW!.WAV");
    EXPECT_EQ(FindFileIgnoringCase(base + "sounds/edge/ow!.wav"), base + "Sounds/Edge/OW!.WAV");
    EXPECT_EQ(FindFileIgnoringCase(base + "SOUNDS/EDGE"), base + "Sounds/Edge");
    EXPECT_EQ(FindFileIgnoringCase(base + "pizza.bmp"), base + "PIZZA.BMP");
    // The doubled slash shrinks to one, but "." and ".." stay in the result; the path is not
    // otherwise normalised.
    EXPECT_EQ(FindFileIgnoringCase(base + "sounds//./edge/../Edge/Ow!.wav"),
              base + "Sounds/./Edge/../Edge/OW!.WAV");
    // The name as written wins over another spelling.
    EXPECT_EQ(FindFileIgnoringCase(base + "sounds/edge/exact.wav"), base + "Sounds/Edge/exact.wav");
    // This spelling matches neither file exactly, so the test pins down which of the two is taken.
    EXPECT_EQ(FindFileIgnoringCase(base + "sounds/edge/Exact.wav"), base + "Sounds/Edge/EXACT.WAV");

    EXPECT_EQ(FindFileIgnoringCase(base + "sounds/edge/missing.wav"), std::nullopt);
    // A directory that is not found ends the search just as a missing file does.
    EXPECT_EQ(FindFileIgnoringCase(base + "nothing/ow!.wav"), std::nullopt);
    EXPECT_EQ(FindFileIgnoringCase(""), std::nullopt);
}

TEST(FileLookupTest, AWrongSpellingOfOneDirectoryIsPassedForTheRightOne) {
    test::TempWindowsDir dir;
    // Two spellings of one directory; only the second holds the file.
    fs::create_directories(dir.Path() / "MUSIC");
    fs::create_directories(dir.Path() / "music");
    dir.Write("music/canyon.mid", "");
    // "Music" fits both directories. A search that settled on MUSIC would find no file in it, so
    // it has to go on to the other match.
    EXPECT_EQ(FindFileIgnoringCase(dir.Path().string() + "/Music/CANYON.MID"),
              dir.Path().string() + "/music/canyon.mid");
}

TEST(FileLookupTest, ProgramDirectoryHoldsTheRunningProgram) {
    // The directory must be that of this test program, which is recognised by its own file name.
    EXPECT_TRUE(fs::exists(fs::path(ProgramDirectory()) / "unit_tests"));
}

}  // namespace
}  // namespace kestsss::platform
