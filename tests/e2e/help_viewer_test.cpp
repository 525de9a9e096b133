// The help routines with the real help viewer (Qt Assistant) on the help file the build
// made: which page or pane each request opens, that one viewer serves them all, that
// closing help leaves no process behind, and what a missing or broken help file does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "e2e/harness.h"
#include "e2e/help_run.h"

namespace kestsss::e2e {
namespace {

namespace fs = std::filesystem;

// Counts the driver's direct children by process name. Zombies are in that list too, so 1 means
// one viewer and no dead one waiting to be reaped beside it.
int ViewerProcesses(const HelpRun& run) {
    const auto children = run.DriverChildren();
    return static_cast<int>(
        std::count_if(children.begin(), children.end(),
                      [](const ProcessEntry& child) { return child.name == "assistant"; }));
}

// Words at the top of the page the command opens: its heading, or the contents page's first
// line.
struct PageCase {
    std::string command;
    std::string shown;
};

TEST(HelpViewer, EveryRequestOpensItsPageInTheOneRunningViewer) {
    HelpRun run;
    run.Start();
    ASSERT_TRUE(run.Run("contents"));
    const auto viewer = run.WaitForWindow(ProgramHelpTitle);
    ASSERT_TRUE(viewer) << "no viewer window titled " << ProgramHelpTitle;
    EXPECT_NE(
        run.WaitForText(PageArea(*viewer), "moves a cartoon face").find("moves a cartoon face"),
        std::string::npos);
    const pid_t first = run.ReportedViewerPid();
    ASSERT_NE(first, 0);

    // Neighbouring entries expect different words, and the list returns to the contents page after
    // the viewer's own instructions, so the change between the program's help and the instructions
    // is tested in both directions.
    const std::vector<PageCase> pages{
        {"context 10", "The setup dialog"},
        {"context 210", "The File menu"},
        {"context 240", "The Change Password dialog"},
        {"context 400", "The Log options dialog"},
        {"helponhelp", "How to Use Help"},
        {"contents", "moves a cartoon face"},
    };
    for (const PageCase& page : pages) {
        SCOPED_TRACE(page.command);
        ASSERT_TRUE(run.Run(page.command));
        const std::string seen = run.WaitForText(PageArea(*viewer), page.shown);
        EXPECT_NE(seen.find(page.shown), std::string::npos) << "the page shows: " << seen;
        EXPECT_EQ(run.ReportedViewerPid(), first);
        EXPECT_EQ(ViewerProcesses(run), 1);
    }
}

// Reads the whole viewer window, not just PageArea, because the index pane lies beside the page.
// Both checks use the one text that the wait returned.
TEST(HelpViewer, SearchOpensTheKeywordIndex) {
    HelpRun run;
    run.Start();
    ASSERT_TRUE(run.Run("search"));
    const auto viewer = run.WaitForWindow(ProgramHelpTitle);
    ASSERT_TRUE(viewer);
    // The index pane with its list of the options' everyday words, which fills a moment
    // after the pane shows.
    const std::string seen = run.WaitForText(viewer->geometry, "animation method");
    EXPECT_NE(seen.find("animation method"), std::string::npos) << "the viewer shows: " << seen;
    EXPECT_NE(seen.find("Look for"), std::string::npos) << "the viewer shows: " << seen;
}

TEST(HelpViewer, CloseHelpEndsAndReapsTheViewer) {
    HelpRun run;
    run.Start();
    ASSERT_TRUE(run.Run("context 10"));
    ASSERT_TRUE(run.WaitForWindow(ProgramHelpTitle));
    const pid_t first = run.ReportedViewerPid();

    ASSERT_TRUE(run.Run("close"));
    // Checked without a wait: Run returns after CloseHelp has returned, so the viewer must be
    // reaped within that call.
    EXPECT_TRUE(run.DriverChildren().empty()) << "a viewer process or zombie is left";
    // The X server drops a dead client's windows in its own time, hence a wait here.
    EXPECT_TRUE(WaitUntil([&] { return !run.Window(ProgramHelpTitle); }, 5s));
    EXPECT_EQ(run.ReportedViewerPid(), 0);

    // Help asked for again after closing starts a new viewer.
    ASSERT_TRUE(run.Run("contents"));
    EXPECT_TRUE(run.WaitForWindow(ProgramHelpTitle));
    const pid_t second = run.ReportedViewerPid();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
}

// Here the viewer ends outside a driver command, so the test polls for the reaping instead of
// expecting it at once. The next request must then start a new process and open its own topic in
// it, not just the contents page.
TEST(HelpViewer, AViewerTheUserClosedIsStartedAgain) {
    HelpRun run;
    run.Start();
    ASSERT_TRUE(run.Run("contents"));
    const auto viewer = run.WaitForWindow(ProgramHelpTitle);
    ASSERT_TRUE(viewer);
    const pid_t first = run.ReportedViewerPid();

    run.AskToClose(*viewer);
    // The driver reaps the viewer as soon as it has ended: no zombie stays behind.
    EXPECT_TRUE(WaitUntil([&] { return run.DriverChildren().empty(); }, 10s));
    EXPECT_FALSE(run.Window(HelpMessageTitle)) << "a viewer closed by the user is no failure";

    ASSERT_TRUE(run.Run("context 240"));
    const auto again = run.WaitForWindow(ProgramHelpTitle);
    ASSERT_TRUE(again);
    EXPECT_NE(run.ReportedViewerPid(), first);
    const std::string seen = run.WaitForText(PageArea(*again), "The Change Password dialog");
    EXPECT_NE(seen.find("The Change Password dialog"), std::string::npos)
        << "the page shows: " << seen;
}

// SIGKILL gives the driver no chance to call CloseHelp, so the viewer's end must not depend on the
// driver's own cleanup. The viewer's process id is fetched before the kill, as a dead driver
// cannot report it.
TEST(HelpViewer, TheViewerEndsWithTheProgramEvenWhenItDies) {
    HelpRun run;
    run.Start();
    ASSERT_TRUE(run.Run("contents"));
    ASSERT_TRUE(run.WaitForWindow(ProgramHelpTitle));
    const pid_t viewer = run.ReportedViewerPid();
    ASSERT_NE(viewer, 0);

    run.KillDriver();
    // Orphaned, the viewer is another parent's to reap: it counts as ended once it is a
    // zombie or gone.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The state follows the name in parentheses, as in "4711 (assistant) Z 1". No file
            // means that the process is gone.
            const auto stat = ReadWholeFile("/proc/" + std::to_string(viewer) + "/stat");
            return !stat || stat->find(") Z ") != std::string::npos;
        },
        5s));
    EXPECT_TRUE(WaitUntil([&] { return !run.Window(ProgramHelpTitle); }, 5s));
}

// The command is expected to finish without waiting for the message box, so this test uses Run,
// where the tests with a missing or broken help file use Send.
TEST(HelpViewer, AViewerThatFailsAfterItsStartGivesTheMessage) {
    HelpRun run;
    run.SpoilViewerCache();
    run.Start();
    ASSERT_TRUE(run.Run("contents"));
    const auto message = run.WaitForWindow(HelpMessageTitle);
    ASSERT_TRUE(message) << "no message about the viewer's failure";
    const std::string said = run.WaitForText(message->geometry, "Cannot open the help file");
    EXPECT_NE(said.find("Cannot open the help file"), std::string::npos) << said;
    EXPECT_TRUE(run.DriverChildren().empty()) << "the failed viewer was not reaped";
    ASSERT_TRUE(run.Input().Key("Return"));
    EXPECT_TRUE(WaitUntil([&] { return !run.Window(HelpMessageTitle); }, 5s));
    EXPECT_TRUE(run.Run("pid")) << "the driver does not go on after the message";
}

// Drives F1 through real pointer and key events, so the focus and the open menu decide which topic
// opens: the window's, the File menu's, then the window's again with a new number. One viewer
// serves the first two requests.
TEST(HelpViewer, F1OpensTheTopicOfTheWindowAndOfItsOpenMenu) {
    // A program directory with blanks in its name.
    HelpRun run("program dir with blanks", HelpFiles::All);
    run.Start();
    const auto driver = run.Window(DriverTitle);
    ASSERT_TRUE(driver);
    const Box& frame = driver->geometry;

    // F1 in the text field.
    ASSERT_TRUE(run.Input().MouseMove(frame.left + frame.width / 2, frame.Bottom() - 40));
    // The driver places itself at 20, 20 with 300 by 120 pixels, so the pointer is at 170, 100,
    // over the text field.
    ASSERT_TRUE(run.Input().Click());
    ASSERT_TRUE(run.Input().Key("F1"));
    const auto viewer = run.WaitForWindow(ProgramHelpTitle);
    ASSERT_TRUE(viewer);
    std::string seen = run.WaitForText(PageArea(*viewer), "The setup dialog");
    EXPECT_NE(seen.find("The setup dialog"), std::string::npos) << "the page shows: " << seen;

    // F1 while the File menu is open.
    ASSERT_TRUE(run.Input().MouseMove(frame.left + 20, frame.top + 8));
    ASSERT_TRUE(run.Input().Click());
    // Sent too early, F1 would reach the window instead of the menu. The menu is a top-level
    // window of its own, recognised by elimination: viewable, neither driver nor viewer, and with
    // its top below the driver's top edge.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::ranges::any_of(run.X().TopLevelWindows(), [&](const auto& window) {
                return window.viewable && window.id != driver->id && window.id != viewer->id &&
                       window.geometry.top > frame.top;
            });
        },
        5s))
        << "the File menu did not open";
    ASSERT_TRUE(run.Input().Key("F1"));
    seen = run.WaitForText(PageArea(*viewer), "The File menu");
    EXPECT_NE(seen.find("The File menu"), std::string::npos) << "the page shows: " << seen;
    EXPECT_EQ(ViewerProcesses(run), 1);

    // A window that says its number again gets the new topic.
    ASSERT_TRUE(run.Input().Key("Escape"));
    // Escape has closed the menu, so the next F1 is the window's. Just the window's number
    // changes; the File menu keeps its own.
    ASSERT_TRUE(run.Run("f1context 400"));
    ASSERT_TRUE(run.Input().MouseMove(frame.left + frame.width / 2, frame.Bottom() - 40));
    ASSERT_TRUE(run.Input().Click());
    ASSERT_TRUE(run.Input().Key("F1"));
    seen = run.WaitForText(PageArea(*viewer), "The Log options dialog");
    EXPECT_NE(seen.find("The Log options dialog"), std::string::npos) << "the page shows: " << seen;
}

// The help files lie in prefix/share/kestsss and none beside the driver in prefix/bin, so the
// program has to look beyond its own directory to open the page.
TEST(HelpViewer, AnInstalledProgramFindsItsHelpInShare) {
    HelpRun run("prefix", HelpFiles::Installed);
    run.Start();
    ASSERT_TRUE(run.Run("contents"));
    const auto viewer = run.WaitForWindow(ProgramHelpTitle);
    ASSERT_TRUE(viewer) << "no viewer window titled " << ProgramHelpTitle;
    const std::string seen = run.WaitForText(PageArea(*viewer), "moves a cartoon face");
    EXPECT_NE(seen.find("moves a cartoon face"), std::string::npos) << "the page shows: " << seen;
}

// A program directory without the help file: the message names the file, no viewer starts,
// and "How to Use Help" still works.
TEST(HelpViewer, MissingHelpFileGivesOneMessageAndHowToUseHelpStillWorks) {
    HelpRun run("installed", HelpFiles::InstructionsOnly);
    run.Start();
    // Send, not Run: the message box holds the command up, and "done contents" comes after it is
    // closed. Run would wait out its timeout of 20 seconds.
    run.Send("contents");
    const auto message = run.WaitForWindow(HelpMessageTitle);
    ASSERT_TRUE(message) << "no message about the missing help file";
    const std::string said = run.WaitForText(message->geometry, "Cannot open the help file");
    EXPECT_NE(said.find("Cannot open the help file"), std::string::npos) << said;
    EXPECT_NE(said.find("KESTS_SS.HLP"), std::string::npos) << said;
    EXPECT_EQ(ViewerProcesses(run), 0);
    ASSERT_TRUE(run.Input().Key("Return"));
    ASSERT_TRUE(run.WaitForDone(5s)) << "the message box did not close";
    EXPECT_FALSE(run.Window(HelpMessageTitle));

    ASSERT_TRUE(run.Run("helponhelp"));
    const auto viewer = run.WaitForWindow(InstructionsTitle);
    ASSERT_TRUE(viewer) << "no viewer window titled " << InstructionsTitle;
    const std::string seen = run.WaitForText(PageArea(*viewer), "How to Use Help");
    EXPECT_NE(seen.find("How to Use Help"), std::string::npos) << "the page shows: " << seen;
    EXPECT_FALSE(fs::exists(run.ProgramDirectory() / "KESTS_SS.HLP"))
        << "opening the missing help file created one";
}

// Broken help files, each written over the program's own in a copy of the program.
struct BrokenHelpFile {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    // Called before Start on a copy of the program, so the build's own help files stay whole for
    // the other tests.
    std::function<void(const fs::path& programDirectory)> breakIt;
};

// GoogleTest finds this through its argument's namespace and uses it to print the parameter;
// without it, failures would show the struct's raw bytes.
void PrintTo(const BrokenHelpFile& file, std::ostream* out) {
    *out << file.name;
}

class HelpViewerBroken : public ::testing::TestWithParam<BrokenHelpFile> {};

// One body for each way to break the help. The command blocks in the message box, so it is sent
// without waiting; the viewers are counted while the box is still open, and Return must release
// the command.
TEST_P(HelpViewerBroken, GivesTheMessageAndStartsNoViewer) {
    HelpRun run("program", HelpFiles::All);
    GetParam().breakIt(run.ProgramDirectory());
    run.Start();
    run.Send("context 10");
    const auto message = run.WaitForWindow(HelpMessageTitle);
    ASSERT_TRUE(message) << "no message about the broken help file";
    const std::string said = run.WaitForText(message->geometry, "Cannot open the help file");
    EXPECT_NE(said.find("Cannot open the help file"), std::string::npos) << said;
    EXPECT_EQ(ViewerProcesses(run), 0);
    ASSERT_TRUE(run.Input().Key("Return"));
    ASSERT_TRUE(run.WaitForDone(5s));
    EXPECT_FALSE(run.Window(ProgramHelpTitle));
}

// The stream is a temporary that ends with the statement, so the bytes are flushed and the file
// closed on return.
void Overwrite(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    HelpFiles, HelpViewerBroken,
    ::testing::Values(BrokenHelpFile{"NotACollection",
                                     [](const fs::path& dir) {
                                         Overwrite(dir / "KESTS_SS.HLP", std::string(5000, 'x'));
                                     }},
                      BrokenHelpFile{"CutShort",
                                     [](const fs::path& dir) {
                                         // Read in full before Overwrite truncates the same file.
                                         // The first fifth stays, 20000 bytes of 100000, so the
                                         // start of the file is still right and only the rest is
                                         // missing.
                                         const std::string whole =
                                             ReadWholeFile(dir / "KESTS_SS.HLP").value_or("");
                                         Overwrite(dir / "KESTS_SS.HLP",
                                                   whole.substr(0, whole.size() / 5));
                                     }},
                      BrokenHelpFile{
                          "DocumentationMissing",
                          [](const fs::path& dir) { fs::remove(dir / "kestsss-help.qch"); }},
                      BrokenHelpFile{"Unreadable",
                                     [](const fs::path& dir) {
                                         // Also for root, who reads any file: a directory in its
                                         // place.
                                         fs::remove(dir / "KESTS_SS.HLP");
                                         fs::create_directory(dir / "KESTS_SS.HLP");
                                     }}),
    [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace kestsss::e2e
