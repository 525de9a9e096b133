// The pictures of a run: "Picture" and "Picture2" name picture files; a name that gives no
// picture keeps the built-in face.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "e2e/harness.h"

namespace kestsss::e2e {
namespace {

// Pictures of the test's own, of the built-in pictures' size, in colours the faces lack.
constexpr Rgb OwnPictureColour{30, 140, 60};
constexpr Rgb OwnSecondColour{140, 60, 30};

enum class Shown { BuiltInFace, OwnPicture, BuiltInSecond, OwnSecond };

bool ShowsAnyFace(const Screenshot& shot) {
    return shot.Count(FaceCyan) + shot.Count(FaceYellow) + shot.Count(FaceGreen) +
               shot.Count(FaceMagenta) >
           20;
}

bool Shows(const Screenshot& shot, Shown what) {
    switch (what) {
        case Shown::BuiltInFace:
            return shot.ShowsAllFaceColours();
        case Shown::OwnPicture:
            return shot.Count(OwnPictureColour) > 100 && !ShowsAnyFace(shot);
        case Shown::BuiltInSecond:
            return ShowsAnyFace(shot);
        case Shown::OwnSecond:
            return shot.Count(OwnSecondColour) > 100;
    }
    return false;
}

// Muted with a pause, the second picture stays on the screen for a second at each edge. The
// first edges may be met while the picture is still below the bottom of the screen (it starts
// at a random height); a later one is met on the screen.
const std::pair<std::string, std::string> MutedPause[] = {{"Mute", "True"}, {"Time4Pic2", "1"}};

struct PictureCase {
    const char* name;
    Settings settings;  // "<own>", "<second>", "<corrupt>", "<text>" name the test's files
    Shown shown;
};

void PrintTo(const PictureCase& pictureCase, std::ostream* out) {
    *out << pictureCase.name;
}

class SaverPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(SaverPicture, ShowsAUsablePicture) {
    SaverRun run;
    const std::map<std::string, std::filesystem::path> files{
        {"<own>", run.Scratch().File("own.bmp")},
        {"<second>", run.Scratch().File("second.bmp")},
        {"<corrupt>", run.Scratch().File("corrupt.bmp")},
        {"<text>", run.Scratch().File("text.bmp")},
        {"<missing>", run.Scratch().File("missing.bmp")},
    };
    WriteBitmap(files.at("<own>"), FaceWidth, FaceHeight,
                [](int, int) { return OwnPictureColour; });
    WriteBitmap(files.at("<second>"), FaceWidth, FaceHeight,
                [](int, int) { return OwnSecondColour; });
    // A bitmap's header that promises more than the file holds.
    const std::string bitmap = BitmapBytes(FaceWidth, FaceHeight, [](int, int) { return Black; });
    WriteWholeFile(files.at("<corrupt>"), bitmap.substr(0, 60));
    WriteWholeFile(files.at("<text>"), "not a picture at all\n");

    Settings settings{{"Speed", "5"}, {"Method", "Bounce"}};
    for (auto [key, value] : GetParam().settings) {
        settings.emplace_back(key, files.contains(value) ? files.at(value).string() : value);
    }
    run.Write(settings);
    run.Start();
    ASSERT_TRUE(run.WaitUntilShown());
    const Shown wanted = GetParam().shown;
    const Screenshot shot =
        run.WaitForScreen([wanted](const Screenshot& s) { return Shows(s, wanted); }, 8s);
    EXPECT_TRUE(Shows(shot, wanted));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaverPicture,
    ::testing::Values(
        PictureCase{"OwnPicture", {{"Picture", "<own>"}}, Shown::OwnPicture},
        PictureCase{"MissingFileKeepsFace", {{"Picture", "<missing>"}}, Shown::BuiltInFace},
        PictureCase{"CorruptFileKeepsFace", {{"Picture", "<corrupt>"}}, Shown::BuiltInFace},
        PictureCase{"TextFileKeepsFace", {{"Picture", "<text>"}}, Shown::BuiltInFace},
        PictureCase{"ZeroKeepsFace", {{"Picture", "0"}}, Shown::BuiltInFace},
        PictureCase{"OwnSecondPicture",
                    {{"Picture", "<own>"}, {"Picture2", "<second>"}, MutedPause[0], MutedPause[1]},
                    Shown::OwnSecond},
        PictureCase{"CorruptSecondKeepsSecondFace",
                    {{"Picture", "<own>"}, {"Picture2", "<corrupt>"}, MutedPause[0], MutedPause[1]},
                    Shown::BuiltInSecond},
        PictureCase{"MissingSecondKeepsSecondFace",
                    {{"Picture", "<own>"}, {"Picture2", "<missing>"}, MutedPause[0], MutedPause[1]},
                    Shown::BuiltInSecond}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Another client destroys the windows of the run (the saver's and the cover's, of the same
// name); the windows made again show the face moving, on its background, as before.
TEST(SaverPictureInAWindowMadeAgain, MovesOn) {
    SaverRun run;
    run.Write({{"Speed", "5"}, {"Method", "Bounce"}, {"Mute", "True"}, {"Colour", "255"}});
    run.Start();
    ASSERT_TRUE(run.WaitUntilRunning());
    const auto windowsOfTheRun = [&] {
        std::set<unsigned long> ids;
        for (const TopLevelWindow& window : run.X().TopLevelWindowsWithOverlay()) {
            if (window.viewable && window.name == SaverWindowName) {
                ids.insert(window.id);
            }
        }
        return ids;
    };
    const std::set<unsigned long> first = windowsOfTheRun();
    ASSERT_EQ(first.size(), 2u);
    for (const unsigned long id : first) {
        ASSERT_TRUE(run.Input().Command({"windowclose", std::to_string(id)}));
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::set<unsigned long> again = windowsOfTheRun();
            return again.size() == 2 && std::none_of(again.begin(), again.end(),
                                                     [&](auto id) { return first.contains(id); });
        },
        3s))
        << "the windows were not made again";
    EXPECT_TRUE(FaceSeenMoving(run, 200ms, 3s)) << "no moving face in the new window";
    const Screenshot shot = run.WaitForScreen(
        [](const Screenshot& s) {
            return s.FaceStrokes() && MismatchesOutsideFace(s, [](int, int) { return Red; }) == 0;
        },
        3s);
    EXPECT_EQ(MismatchesOutsideFace(shot, [](int, int) { return Red; }), 0);
}

}  // namespace
}  // namespace kestsss::e2e
