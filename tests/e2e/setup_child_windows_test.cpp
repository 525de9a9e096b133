// The setup dialog's child windows in the built program: each is opened from setup, which
// stays disabled meanwhile (its keys too), does its work on the real files, and gives setup
// back, enabled and focused; the two sub-dialogs open their help topics on F1. A password set
// here is the one a saver run asks for, a log chosen here the one it writes.
#include <gtest/gtest.h>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <regex>
#include <thread>

#include "e2e/setup_run.h"

namespace kestsss::e2e {
namespace {

namespace fs = std::filesystem;

constexpr auto Refusal = 500ms;  // long enough for a disabled dialog to show it stays so

// Points in the client areas of the child windows.
constexpr Point NewPasswordField{92, 73};
constexpr Point ConfirmPasswordField{92, 113};
constexpr Point PasswordOkay{48, 144};
constexpr Point LogOkay{44, 64};
constexpr Point ViewLog{204, 64};
constexpr Point ThanksButton{196, 248};
// Inside a button's face, clear of its caption and its edges.
constexpr Point PasswordOkayFace{14, 134};
constexpr Point ThanksButtonFace{14, 240};
constexpr Rgb LightGrey{192, 192, 192};

constexpr char PromptCaption[] = "Okay, buddy, what's the magic word?  (You have 1 min.)";
constexpr char InvalidPasswordCaption[] = "Invalid Password!!!";

std::string SettingsText(SaverRun& run) {
    return ReadWholeFile(run.WindowsDir() / "control.ini").value_or("");
}

class SetupChildWindows : public SetupRunTest {
  protected:
    // Opens a child window by `button` of setup, after checking `check`; fails unless it
    // shows and setup stays disabled while it does.
    std::optional<TopLevelWindow> OpenChild(Point check, Point button, const char* caption) {
        EXPECT_TRUE(ClickInSetup(check));
        EXPECT_TRUE(ClickInSetup(button));
        auto child = WaitForWindow(caption);
        EXPECT_TRUE(child) << "no window " << caption;
        EXPECT_FALSE(SetupAnswersPointer(Refusal)) << "setup is enabled under " << caption;
        return child;
    }

    // The button at `face` has setup's old look: a flat face of setup's light grey.
    void ExpectSetupsLook(const TopLevelWindow& window, Point face) {
        EXPECT_EQ(
            run_.X().Capture().At(window.geometry.left + face.x, window.geometry.top + face.y),
            LightGrey)
            << "the buttons of " << window.name << " do not look like setup's";
    }

    // F1 in `window` opens the help topic headed `heading`.
    void ExpectHelpTopic(const TopLevelWindow& window, const std::string& heading) {
        ASSERT_TRUE(KeysTo(window, "F1"));
        const std::string seen = WaitForHelpPage(heading);
        EXPECT_NE(seen.find(heading), std::string::npos) << "the page shows: " << seen;
    }

    bool WaitUntilGrabbed() {
        return WaitUntil(
            [&] {
                return run_.X().KeyboardGrabbedElsewhere() && run_.X().PointerGrabbedElsewhere();
            },
            3s);
    }
};

TEST_F(SetupChildWindows, APasswordSetInSetupIsTheOneTheSaverAsksFor) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    auto dialog = OpenChild(place::UsePassword, place::ChangePassword, ChangePasswordCaption);
    ASSERT_TRUE(dialog);
    ExpectSetupsLook(*dialog, PasswordOkayFace);

    // Letters of the keyboard's own map: xdotool types others by changing the map for a
    // moment, which a busy program may see too late.
    ASSERT_TRUE(ClickIn(*dialog, NewPasswordField));
    ASSERT_TRUE(TypeTo(*dialog, "s3cret"));
    ASSERT_TRUE(ClickIn(*dialog, ConfirmPasswordField));
    ASSERT_TRUE(TypeTo(*dialog, "s3cret"));
    // Help once the typing is done: the viewer may take the keyboard as it comes up.
    ASSERT_NO_FATAL_FAILURE(ExpectHelpTopic(*dialog, "The Change Password dialog"));
    ASSERT_TRUE(ClickIn(*dialog, PasswordOkay));
    ASSERT_TRUE(WaitUntilGone(ChangePasswordCaption));
    ExpectSetupGivenBack("Okay in Change Password");
    EXPECT_NE(SettingsText(run_).find("[ScreenSaver]"), std::string::npos) << "no password stored";

    ASSERT_TRUE(ClickInSetup(place::Okay));
    ASSERT_NO_FATAL_FAILURE(ExpectProgramEnded());
    EXPECT_NE(SettingsText(run_).find("PWProtected=1"), std::string::npos);

    run_.Start({"/s"});
    ASSERT_TRUE(run_.WaitUntilRunning());
    ASSERT_TRUE(WaitUntilGrabbed());
    ASSERT_TRUE(run_.Input().Click());
    ASSERT_TRUE(WaitForWindow(PromptCaption)) << "no password prompt";
    ASSERT_TRUE(WaitUntilGrabbed());
    ASSERT_TRUE(run_.Input().Type("s3cre"));
    ASSERT_TRUE(run_.Input().Key("Return"));
    ASSERT_TRUE(WaitForWindow(InvalidPasswordCaption)) << "the wrong password not refused";
    EXPECT_TRUE(run_.Saver().Running());
    // A wrong password makes the prompt deaf for a second.
    std::this_thread::sleep_for(1200ms);
    ASSERT_TRUE(run_.Input().Type("s3cret"));
    ASSERT_TRUE(run_.Input().Key("Return"));
    ASSERT_NO_FATAL_FAILURE(ExpectProgramEnded());
}

TEST_F(SetupChildWindows, LogOptionsViewsTheLogAsOneArgumentAndStoresANameTheRunFinds) {
    // A log whose path holds blanks, a semicolon and capitals, and a viewer that writes
    // down the arguments it was given, one a line, after their count.
    const fs::path logDirectory = run_.Scratch().File("Log Dir; One");
    fs::create_directory(logDirectory);
    const fs::path log = logDirectory / "Saver Log.LOG";
    WriteWholeFile(log, "12-22-2026 - 11:00:00 - Start Kest's Screen Saver\r\n");
    const fs::path viewer = run_.Scratch().File("viewer");
    const fs::path seen = run_.Scratch().File("viewer-arguments");
    WriteWholeFile(viewer, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + seen.string() + "'\n");
    fs::permissions(viewer, fs::perms::owner_all);
    run_.SetVariable("KESTSSS_TEXT_VIEWER", viewer.string());
    Settings settings = EarlierSave();
    settings.push_back({"Log File", log.string()});
    ASSERT_NO_FATAL_FAILURE(OpenSetup(settings));

    auto dialog = OpenChild(place::KeepLog, place::LogOptions, LogOptionsCaption);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(ClickIn(*dialog, ViewLog));
    // Shown in lower case, the name still finds the file as it is spelled.
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(seen).has_value(); }, 5s))
        << "the viewer did not start";
    EXPECT_EQ(*ReadWholeFile(seen), "1\n" + log.string() + "\n");

    ASSERT_NO_FATAL_FAILURE(ExpectHelpTopic(*dialog, "The Log options dialog"));
    ASSERT_TRUE(ClickIn(*dialog, LogOkay));
    ASSERT_TRUE(WaitUntilGone(LogOptionsCaption));
    ExpectSetupGivenBack("Okay in Log options");
    std::string lowerCase = log.string();
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(SettingsText(run_).find("Log File=" + lowerCase + "\r\n"), std::string::npos)
        << SettingsText(run_);

    // Saved with "Keep Log", the name in lower case still leads a saver run to the log.
    ASSERT_TRUE(ClickInSetup(place::Okay));
    ASSERT_NO_FATAL_FAILURE(ExpectProgramEnded());
    run_.Start({"/s"});
    ASSERT_TRUE(run_.WaitUntilRunning());
    ASSERT_TRUE(WaitUntilGrabbed());
    ASSERT_TRUE(run_.Input().Click());
    ASSERT_NO_FATAL_FAILURE(ExpectProgramEnded());
    const std::string logged = ReadWholeFile(log).value_or("");
    EXPECT_NE(logged.find(" - Start Kest's Screen Saver\r\n", 60), std::string::npos) << logged;
    EXPECT_NE(logged.find(" - Exit Kest's Screen Saver\r\n"), std::string::npos) << logged;
}

// The About box's table, a column at a time: each cell its caption followed by a value, as
// OCR reads them (it may read "CPU" as "cPU", put a blank after a thousands separator, or a
// stray mark before a value).
struct AboutColumn {
    int left;  // pixels from the box's client area
    std::string cells;
};

const AboutColumn AboutColumns[] = {
    {8, "CPU: (486|386|286|Other) DOS Version: [0-9]+\\.[0-9]+ Free GDI: [0-9]+%"},
    {136, "Free Heap: [0-9, ]*K Free System Resources: [0-9]+% Free User Resources: [0-9]+%"},
    {264,
     "Math Coprocessor: [^ ]*(Yes|No) Windows Version: [0-9]+\\.[0-9]+ Windows Mode: "
     "(Enhanced|Standard)"},
};
constexpr int AboutTableTop = 128;
constexpr int AboutCellWidth = 121;
constexpr int AboutTableHeight = 3 * 32;
constexpr int AboutTextScale = 4;

TEST_F(SetupChildWindows, TheAboutBoxShowsNineFilledCellsAndGivesSetupBackEachWay) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    const auto expectNineCells = [&](const TopLevelWindow& box) {
        for (const AboutColumn& column : AboutColumns) {
            const std::string text =
                ReadText({box.geometry.left + column.left, box.geometry.top + AboutTableTop,
                          AboutCellWidth, AboutTableHeight},
                         AboutTextScale);
            EXPECT_TRUE(std::regex_search(text, std::regex(column.cells, std::regex::icase)))
                << "the cells " << column.cells << " read as: " << text;
        }
    };
    const auto openFromMenu = [&] {
        EXPECT_TRUE(KeysTo(Dialog(), "alt+h"));
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(run_.Input().Key("a"));
    };
    const auto expectShown = [&](const std::string& how) {
        const auto box = WaitForWindow(AboutCaption);
        EXPECT_TRUE(box) << "no About box " << how;
        EXPECT_FALSE(SetupAnswersPointer(Refusal)) << "setup is enabled under the About box";
        return box;
    };

    ASSERT_TRUE(ClickInSetup(place::About));
    auto box = expectShown("from the button");
    ASSERT_TRUE(box);
    ExpectSetupsLook(*box, ThanksButtonFace);
    expectNineCells(*box);
    ASSERT_TRUE(ClickIn(*box, ThanksButton));
    ASSERT_TRUE(WaitUntilGone(AboutCaption));
    ExpectSetupGivenBack("the About box's button");

    // The box the button hid comes back, over setup.
    openFromMenu();
    box = expectShown("from the Help menu");
    ASSERT_TRUE(box);
    expectNineCells(*box);
    RequestClose(*box);
    ASSERT_TRUE(WaitUntilGone(AboutCaption));
    ExpectSetupGivenBack("a window manager's close of the About box");

    // The box the close discarded is made anew.
    openFromMenu();
    box = expectShown("from the Help menu after a close");
    ASSERT_TRUE(box);
    ASSERT_TRUE(KeysTo(*box, "Escape"));
    ASSERT_TRUE(WaitUntilGone(AboutCaption));
    ExpectSetupGivenBack("Esc in the About box");
}

// The X server's own version, as its Debian package names it: "2:21.1.7-3+deb12u13" is 21.1.
std::string XvfbVersion() {
    std::string version;
    if (FILE* query = popen("dpkg-query -W -f '${Version}' xvfb", "r")) {
        char buffer[128] = {};
        version = fgets(buffer, sizeof buffer, query) != nullptr ? buffer : "";
        pclose(query);
    }
    std::smatch found;
    std::regex_search(version, found, std::regex("^(?:[0-9]+:)?([0-9]+\\.[0-9]+)"));
    return found.size() > 1 ? found[1].str() : "";
}

// The share of the X server's client slots still free, as any client can ask for it: the
// clients its resource extension lists against the limit its resource-id mask leaves room for.
int FreeClientSlots(const std::string& displayName) {
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
    const double limit = double(1u << 29) / (xcb_get_setup(connection)->resource_id_mask + 1.0);
    xcb_res_query_clients_reply_t* clients =
        xcb_res_query_clients_reply(connection, xcb_res_query_clients(connection), nullptr);
    // This connection is not among the clients of the box's moment.
    const double used = clients == nullptr ? limit : clients->num_clients - 1;
    std::free(clients);
    xcb_disconnect(connection);
    return static_cast<int>(std::lround((limit - used) / limit * 100));
}

TEST_F(SetupChildWindows, TheAboutBoxShowsTheXServersVersionAndItsFreeClientSlots) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    const std::string version = XvfbVersion();
    ASSERT_FALSE(version.empty());
    // The box gathers its values when it is made; a close discards it.
    const auto readBox = [&](int& freeGdi, int& expected) {
        ASSERT_TRUE(ClickInSetup(place::About));
        const auto box = WaitForWindow(AboutCaption);
        ASSERT_TRUE(box);
        expected = FreeClientSlots(run_.X().DisplayName());
        const int left = box->geometry.left;
        const int top = box->geometry.top + AboutTableTop;
        const std::string windows =
            ReadText({left + 264, top + 32, AboutCellWidth, 32}, AboutTextScale);
        const std::string shown = "Windows Version: ?" + version.substr(0, version.find('.')) +
                                  "\\." + version.substr(version.find('.') + 1) + "\\b";
        EXPECT_TRUE(std::regex_search(windows, std::regex(shown)))
            << "the X server is " << version << "; the box reads: " << windows;
        const std::string gdi = ReadText({left + 8, top + 64, AboutCellWidth, 32}, AboutTextScale);
        std::smatch found;
        ASSERT_TRUE(std::regex_search(gdi, found, std::regex("Free GDI: ?([0-9]+)%"))) << gdi;
        freeGdi = std::stoi(found[1].str());
        RequestClose(*box);
        ASSERT_TRUE(WaitUntilGone(AboutCaption));
    };
    int before = 0;
    int expectedBefore = 0;
    ASSERT_NO_FATAL_FAILURE(readBox(before, expectedBefore));
    EXPECT_NEAR(before, expectedBefore, 1);

    // 64 more programs on the display take a quarter of its 256 slots.
    std::vector<xcb_connection_t*> others;
    for (int i = 0; i < 64; ++i) {
        others.push_back(xcb_connect(run_.X().DisplayName().c_str(), nullptr));
    }
    int after = 0;
    int expectedAfter = 0;
    readBox(after, expectedAfter);
    for (xcb_connection_t* other : others) {
        xcb_disconnect(other);
    }
    EXPECT_NEAR(after, expectedAfter, 1);
    EXPECT_NEAR(before - after, 25, 2);
}

TEST_F(SetupChildWindows, WhileOneIsOpenSetupsKeysDoNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenSetup());
    const std::string settings = SettingsText(run_);
    ASSERT_TRUE(ClickInSetup(place::About));
    ASSERT_TRUE(WaitForWindow(AboutCaption));
    // Help, Save Options and Exit, with the keyboard given to setup.
    for (const char* keys : {"F1", "ctrl+s", "ctrl+x"}) {
        ASSERT_TRUE(KeysTo(Dialog(), keys));
    }
    std::this_thread::sleep_for(Refusal);
    EXPECT_TRUE(run_.Saver().Running()) << "Exit ended the program";
    EXPECT_EQ(SettingsText(run_), settings) << "Save Options saved";
    EXPECT_FALSE(Viewer()) << "F1 started the help viewer";
}

}  // namespace
}  // namespace kestsss::e2e
