// kestsss as a display mode of the screen savers people already use, run for real under the
// test's X server: XScreenSaver 6 (as a user of its own: it starts no display mode as root)
// and mate-screensaver (in a session bus of its own, its settings in a key file). Each host
// shows the face in its window when activated and ends kestsss when deactivated; nothing the
// host or kestsss started is left. A host that cannot start here is skipped, saying why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "e2e/harness.h"
#include "e2e/host_user.h"
#include "e2e/process_table.h"
#include "e2e/sway_session.h"

namespace kestsss::e2e {
namespace {

namespace fs = std::filesystem;

constexpr auto HostStartTimeout = 15s;
// XScreenSaver kills its display mode and waits for it; mate sends SIGTERM and waits.
constexpr auto ModeEndTimeout = 5s;

bool OnPath(const std::string& program) {
    ChildOptions options;
    options.arguments = {"sh", "-c", "command -v " + program};
    const auto status = RunToEnd(options, 5s);
    return status && status->exited && status->code == 0;
}

std::vector<std::string> BaseEnvironment(SaverRun& run) {
    return {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "DISPLAY=" + run.X().DisplayName(),
            "KESTSSS_WINDIR=" + run.WindowsDir().string(), "SDL_AUDIODRIVER=dummy"};
}

// The face on the screen, moving: the host shows kestsss.
bool FaceShowsAndMoves(SaverRun& run) {
    return FaceSeenMoving(run, 100ms, StartTimeout);
}

// Whether no kestsss of the session runs any more, within the time.
bool KestsssEnds(const HostUserSession& session, const std::string& program) {
    return WaitUntil([&] { return session.ProcessesOf(program).empty(); }, ModeEndTimeout);
}

std::string ReadText(const fs::path& file) {
    return ReadWholeFile(file).value_or("");
}

TEST(XScreenSaverHost, ShowsTheFaceInItsWindowAndEndsItOnDeactivate) {
    if (!OnPath("xscreensaver") || !OnPath("xscreensaver-command")) {
        GTEST_SKIP() << "XScreenSaver is not installed (apt-get install xscreensaver)";
    }
    SaverRun run;
    run.Write({{"Speed", "5"}});
    HostUserSession session(run.Scratch().Path());
    if (!session.Trouble().empty()) {
        GTEST_SKIP() << "XScreenSaver cannot run here: " << session.Trouble();
    }
    // One display mode, kestsss as XScreenSaver's own settings list it ("name --root"); no
    // lock, no fading, no power management of its own.
    const fs::path settings = session.Home() / ".xscreensaver";
    WriteWholeFile(settings, std::string("mode:\tone\nselected:\t0\nlock:\tFalse\nfade:\tFalse\n") +
                                 "unfade:\tFalse\nsplash:\tFalse\ndpmsEnabled:\tFalse\n" +
                                 "timeout:\t0:30:00\ncycle:\t0:30:00\n" + "programs:\t" +
                                 KESTSSS_BINARY + " --root \\n\n");
    session.GiveToUser(settings);
    const fs::path log = run.Scratch().File("xscreensaver.log");
    session.Start({"xscreensaver", "-no-splash", "-verbose"}, BaseEnvironment(run), log);

    const std::vector<std::string> display{"DISPLAY=" + run.X().DisplayName()};
    const auto command = [&](const std::string& what) {
        const auto status = session.Run({"xscreensaver-command", what}, display, 10s);
        return status && status->exited && status->code == 0;
    };
    if (!WaitUntil([&] { return !session.Running() || command("-version"); }, HostStartTimeout,
                   200ms) ||
        !session.Running()) {
        GTEST_SKIP() << "XScreenSaver does not start here; it said:\n" << ReadText(log);
    }
    ASSERT_TRUE(command("-activate"));
    EXPECT_TRUE(FaceShowsAndMoves(run)) << "no face moving on the screen; XScreenSaver said:\n"
                                        << ReadText(log);
    EXPECT_EQ(session.ProcessesOf(KESTSSS_BINARY).size(), 1u) << "kestsss is not XScreenSaver's";

    ASSERT_TRUE(command("-deactivate"));
    EXPECT_TRUE(KestsssEnds(session, KESTSSS_BINARY)) << "kestsss outlived the deactivation";
    EXPECT_EQ(ReadText(log).find("kestsss:"), std::string::npos) << "kestsss had trouble:\n"
                                                                 << ReadText(log);
    EXPECT_FALSE(run.X().Capture().ShowsAllFaceColours()) << "the face is still on the screen";
}

// mate-screensaver runs only programs of its hack folders: the test puts a link of its own to
// the program under test there (as root only), and a theme entry made from the installed
// one, which names it.
class MateTheme {
  public:
    explicit MateTheme(const fs::path& dataDir) {
        name_ = "kestsss-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++count_);
        link_ = fs::path("/usr/libexec/xscreensaver") / name_;
        std::error_code error;
        fs::create_directories(link_.parent_path(), error);
        fs::create_symlink(KESTSSS_BINARY, link_, error);
        if (error) {
            trouble_ = "no link to the program in " + link_.parent_path().string() + ": " +
                       error.message();
            return;
        }
        std::string entry =
            ReadText(fs::path(KESTSSS_SOURCE_DIR) / "data/kestsss-screensaver.desktop");
        entry = std::regex_replace(entry, std::regex("^(Try)?Exec=kestsss", std::regex::multiline),
                                   "$1Exec=" + name_);
        const fs::path folder = dataDir / "applications/screensavers";
        fs::create_directories(folder);
        WriteWholeFile(folder / (name_ + ".desktop"), entry);
    }
    ~MateTheme() {
        std::error_code ignored;
        fs::remove(link_, ignored);
    }
    MateTheme(const MateTheme&) = delete;
    MateTheme& operator=(const MateTheme&) = delete;

    const std::string& Trouble() const { return trouble_; }
    // The theme's name in org.mate.screensaver's themes, and the program's name.
    std::string Theme() const { return "screensavers-" + name_; }
    const std::string& Program() const { return name_; }

  private:
    static inline int count_ = 0;
    std::string name_;
    fs::path link_;
    std::string trouble_;
};

TEST(MateScreensaverHost, ShowsTheFaceInItsWindowAndEndsItOnDeactivate) {
    for (const char* program :
         {"mate-screensaver", "mate-screensaver-command", "gsettings", "dbus-run-session"}) {
        if (!OnPath(program)) {
            GTEST_SKIP() << program << " is not installed (apt-get install mate-screensaver)";
        }
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can put the program under test into mate-screensaver's hack "
                        "folder /usr/libexec/xscreensaver";
    }
    SaverRun run;
    run.Write({{"Speed", "5"}});
    const fs::path data = run.Scratch().File("share");
    MateTheme theme(data);
    ASSERT_EQ(theme.Trouble(), "");
    HostUserSession session(run.Scratch().Path());
    if (!session.Trouble().empty()) {
        GTEST_SKIP() << "mate-screensaver cannot run here: " << session.Trouble();
    }
    // The session's script: its settings, mate-screensaver, and its remote control in the same
    // bus, driven by the files the test makes.
    const fs::path step = run.Scratch().File("step");
    const fs::path mateLog = run.Scratch().File("mate-screensaver.log");
    const std::string s = step.string();
    WriteScript(run.Scratch().File("session.sh"),
                "set -u\n"
                "gsettings set org.mate.screensaver themes \"['" +
                    theme.Theme() +
                    "']\"\n"
                    "gsettings set org.mate.screensaver mode single\n"
                    "gsettings set org.mate.screensaver lock-enabled false\n"
                    "gsettings set org.mate.screensaver idle-activation-enabled false\n"
                    "mate-screensaver --no-daemon --debug >'" +
                    mateLog.string() +
                    "' 2>&1 &\n"
                    "for i in $(seq 100); do\n"
                    "  mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.1\n"
                    "done\n"
                    "mate-screensaver-command --query >/dev/null 2>&1 && touch '" +
                    s +
                    ".up'\n"
                    "while [ ! -e '" +
                    s +
                    ".activate' ]; do sleep 0.05; done\n"
                    "mate-screensaver-command --activate && touch '" +
                    s +
                    ".activated'\n"
                    "while [ ! -e '" +
                    s +
                    ".deactivate' ]; do sleep 0.05; done\n"
                    "mate-screensaver-command --deactivate && touch '" +
                    s +
                    ".deactivated'\n"
                    "while [ ! -e '" +
                    s +
                    ".stop' ]; do sleep 0.05; done\n"
                    "mate-screensaver-command --exit\n"
                    "wait\n");
    session.GiveToUser(run.Scratch().Path());
    std::vector<std::string> environment = BaseEnvironment(run);
    environment.insert(
        environment.end(),
        {"GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + (session.Home() / ".config").string(),
         "XDG_DATA_DIRS=" + data.string() + ":/usr/local/share:/usr/share",
         "XDG_CURRENT_DESKTOP=MATE"});
    const fs::path log = run.Scratch().File("session.log");
    session.Start({"dbus-run-session", "--", run.Scratch().File("session.sh").string()},
                  environment, log);
    const auto reached = [&](const std::string& name, std::chrono::milliseconds timeout) {
        return WaitUntil([&] { return fs::exists(s + "." + name) || !session.Running(); }, timeout,
                         50ms) &&
               fs::exists(s + "." + name);
    };
    const auto tell = [&](const std::string& name) { WriteWholeFile(s + "." + name, ""); };
    if (!reached("up", HostStartTimeout)) {
        GTEST_SKIP() << "mate-screensaver does not start here; it said:\n"
                     << ReadText(log) << ReadText(mateLog);
    }
    tell("activate");
    ASSERT_TRUE(reached("activated", 10s)) << ReadText(log);
    EXPECT_TRUE(FaceShowsAndMoves(run)) << "no face moving on the screen; mate-screensaver said:\n"
                                        << ReadText(mateLog);
    EXPECT_EQ(session.ProcessesOf(theme.Program()).size(), 1u)
        << "kestsss is not mate-screensaver's";

    tell("deactivate");
    ASSERT_TRUE(reached("deactivated", 10s)) << ReadText(log);
    EXPECT_TRUE(KestsssEnds(session, theme.Program())) << "kestsss outlived the deactivation";
    EXPECT_FALSE(run.X().Capture().ShowsAllFaceColours()) << "the face is still on the screen";
    tell("stop");
}

}  // namespace
}  // namespace kestsss::e2e
