// Help from the setup dialog of the built program, with the real help viewer: F1 opens the
// window's topic wherever its focus is, or the File menu's while that is open, and every way
// out of setup takes the viewer with it, leaving neither a process nor a zombie.
#include <gtest/gtest.h>

#include "e2e/setup_run.h"

namespace kestsss::e2e {
namespace {

using SetupHelp = SetupRunTest;

// Where the keyboard focus is when F1 is pressed: where setup puts it when it opens, or in a
// control clicked first.
struct FocusPlace {
    std::string name;
    std::optional<Point> click;
};

void PrintTo(const FocusPlace& focus, std::ostream* out) {
    *out << focus.name;
}

class SetupHelpKey : public SetupRunTest, public ::testing::WithParamInterface<FocusPlace> {};

TEST_P(SetupHelpKey, F1OpensTheSetupTopic) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    if (GetParam().click) {
        ASSERT_TRUE(ClickInSetup(*GetParam().click));
    }
    ASSERT_TRUE(KeysTo(Dialog(), "F1"));
    const std::string seen = WaitForHelpPage("The setup dialog");
    EXPECT_NE(seen.find("The setup dialog"), std::string::npos) << "the page shows: " << seen;
}

INSTANTIATE_TEST_SUITE_P(FocusPlaces, SetupHelpKey,
                         ::testing::Values(FocusPlace{"OkayButton", std::nullopt},
                                           FocusPlace{"SpeedField", Point{30, 193}},
                                           FocusPlace{"IgnoreMouseCheck", Point{372, 248}}),
                         [](const auto& test) { return test.param.name; });

TEST_F(SetupHelp, F1InTheOpenFileMenuOpensItsTopicInTheRunningViewer) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_TRUE(KeysTo(Dialog(), "F1"));
    std::string seen = WaitForHelpPage("The setup dialog");
    ASSERT_NE(seen.find("The setup dialog"), std::string::npos) << "the page shows: " << seen;
    const auto viewer = Viewer();
    ASSERT_TRUE(viewer) << "the viewer is not the program's child";

    ASSERT_TRUE(KeysTo(Dialog(), "alt+f"));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(run_.Input().Key("F1"));
    seen = WaitForHelpPage("The File menu");
    EXPECT_NE(seen.find("The File menu"), std::string::npos) << "the page shows: " << seen;
    EXPECT_EQ(Viewer()->pid, viewer->pid) << "a second viewer for the second topic";
}

// The Help menu's items, by their shortcuts or from the open menu, and what the viewer shows
// for each: its window's title and words it shows (for the search, a keyword of the index).
struct HelpItem {
    std::string name;
    std::vector<std::string> keys;
    std::string title;
    std::string shown;
};

void PrintTo(const HelpItem& item, std::ostream* out) {
    *out << item.name;
}

class SetupHelpMenu : public SetupRunTest, public ::testing::WithParamInterface<HelpItem> {};

TEST_P(SetupHelpMenu, ItemOpensItsPage) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_TRUE(KeysTo(Dialog(), GetParam().keys.front()));
    for (std::size_t i = 1; i < GetParam().keys.size(); ++i) {
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(run_.Input().Key(GetParam().keys[i]));
    }
    const std::string seen = WaitForHelpWindowText(GetParam().title, GetParam().shown);
    EXPECT_NE(seen.find(GetParam().shown), std::string::npos) << "the viewer shows: " << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Items, SetupHelpMenu,
    ::testing::Values(HelpItem{"Contents", {"ctrl+F1"}, HelpViewerTitle, "moves a cartoon face"},
                      HelpItem{"Search", {"shift+F1"}, HelpViewerTitle, "animation method"},
                      HelpItem{"HowToUseHelp",
                               {"alt+h", "Down", "Down", "Return"},
                               "How to Use Help",
                               "How to Use Help"}),
    [](const auto& test) { return test.param.name; });

// The ways out that end setup, each with the viewer open.
struct SetupEnd {
    std::string name;
    Point button;
};

void PrintTo(const SetupEnd& end, std::ostream* out) {
    *out << end.name;
}

class SetupHelpEnd : public SetupRunTest, public ::testing::WithParamInterface<SetupEnd> {};

TEST_P(SetupHelpEnd, ClosesTheViewer) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    ASSERT_TRUE(KeysTo(Dialog(), "F1"));
    // The viewer raises itself as it turns to the page; then setup is raised over it.
    const std::string seen = WaitForHelpPage("The setup dialog");
    ASSERT_NE(seen.find("The setup dialog"), std::string::npos) << "the page shows: " << seen;
    const auto viewer = Viewer();
    ASSERT_TRUE(viewer) << "no viewer among the program's children";

    ASSERT_TRUE(ClickInSetup(GetParam().button));
    ASSERT_NO_FATAL_FAILURE(ExpectProgramEnded());
    // Ended and reaped by the program before it ended: not even a zombie is left for
    // another parent to reap.
    EXPECT_FALSE(ProcessExists(viewer->pid)) << "the viewer outlived setup";
    EXPECT_TRUE(WaitUntilGone(HelpViewerTitle));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, SetupHelpEnd,
                         ::testing::Values(SetupEnd{"Okay", place::Okay},
                                           SetupEnd{"Cancel", place::Cancel}),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kestsss::e2e
