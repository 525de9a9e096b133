/*
 * Feeds argument lists to ReadCommandLine and checks the fields it fills and the start mode that
 * ModeFor derives from them. A second group checks how the text of a window id becomes a number
 * and back, which is a separate step: the command line keeps the id as it was written. The last
 * test ties the version number to the setup caption.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosted/host_window.h"
#include "setup/setup_dialog.h"

namespace kestsss {
namespace {

// Builds an argv as main receives it: program name first, a closing null pointer that the count
// leaves out. The arguments are taken by value because argv needs writable characters, and they
// live until the call returns. A null variable stands for one that is not set.
CommandLine Read(std::vector<std::string> arguments, const char* variable = nullptr) {
    std::vector<char*> argv;
    std::string program = "kestsss";
    argv.push_back(program.data());
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return ReadCommandLine(static_cast<int>(argv.size()) - 1, argv.data(), variable);
}

TEST(CommandLine, TheOldSwitchesKeepTheirTable) {
    for (const char* saver : {"/s", "/S", "s", "S", "-s", "-S"}) {
        EXPECT_EQ(ModeFor(Read({saver})), StartMode::Saver) << saver;
    }
    for (const char* setup : {"/c", "/C", "c", "C", "-c", "-C"}) {
        EXPECT_EQ(ModeFor(Read({setup})), StartMode::Setup) << setup;
    }
    // No argument at all means setup, while an unknown switch or two switches together start
    // nothing.
    EXPECT_EQ(ModeFor(Read({})), StartMode::Setup);
    EXPECT_EQ(ModeFor(Read({"/x"})), StartMode::None);
    EXPECT_EQ(ModeFor(Read({"/c", "/s"})), StartMode::None);
    EXPECT_FALSE(Read({"/s"}).NamesWindow());
}

TEST(CommandLine, HelpAndVersionComeBeforeTheSwitches) {
    EXPECT_TRUE(Read({"--help"}).help);
    EXPECT_TRUE(Read({"/s", "--version"}).version);
    const CommandLine both = Read({"--version", "--help"});
    EXPECT_TRUE(both.version);
    EXPECT_FALSE(both.help);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(HelpText().rfind("Usage: kestsss ", 0), 0u);
    EXPECT_NE(HelpText().find("--window-id ID"), std::string::npos);
    EXPECT_EQ(VersionText(), "kestsss (Kest's Screen Saver) " + std::string(ProgramVersion()) + "\n");
}

TEST(CommandLine, AWindowIdMeansASaverRun) {
    const CommandLine option = Read({"--window-id", "0x1a00003"});
    EXPECT_EQ(option.windowIdText, "0x1a00003");
    EXPECT_EQ(ModeFor(option), StartMode::Saver);
    // One dash or two, and the id as the next argument or after an equals sign, all give the same
    // text.
    EXPECT_EQ(Read({"-window-id", "42", "/s"}).windowIdText, "42");
    EXPECT_EQ(ModeFor(Read({"-window-id", "42", "/s"})), StartMode::Saver);
    EXPECT_EQ(Read({"--window-id=42"}).windowIdText, "42");
    // The variable alone, as mate-screensaver starts a theme's command with no flag.
    EXPECT_EQ(ModeFor(Read({}, "0x1a00003")), StartMode::Saver);
    EXPECT_EQ(Read({}, "0x1a00003").windowIdText, "0x1a00003");
    // The option wins over the variable.
    EXPECT_EQ(Read({"--window-id", "7"}, "0x1a00003").windowIdText, "7");
    // -root: the variable's window, or the root window.
    const CommandLine root = Read({"-root"});
    EXPECT_TRUE(root.root);
    EXPECT_EQ(ModeFor(root), StartMode::Saver);
    EXPECT_EQ(Read({"--root"}, "0x5").windowIdText, "0x5");
    // Once the variable has supplied a window, the root flag is off, so a caller sees one target
    // and not two.
    EXPECT_FALSE(Read({"--root"}, "0x5").root);
    // An empty variable names nothing.
    EXPECT_FALSE(Read({}, "").NamesWindow());
}

TEST(CommandLine, TheSetupSwitchWinsOverAWindowId) {
    // Setup wins whether the id comes from the option or from the variable.
    EXPECT_EQ(ModeFor(Read({"--window-id", "0x5", "/c"})), StartMode::Setup);
    EXPECT_EQ(ModeFor(Read({"/c"}, "0x5")), StartMode::Setup);
}

TEST(CommandLine, AMissingWindowIdIsTrouble) {
    const CommandLine missing = Read({"/s", "--window-id"});
    EXPECT_EQ(missing.trouble, "--window-id needs a window id");
    // The missing id is reported in the trouble text alone; the mode still follows from /s.
    EXPECT_EQ(ModeFor(missing), StartMode::Saver);
}

TEST(WindowId, HexadecimalWith0xOrDecimal) {
    EXPECT_EQ(platform::ParseWindowId("0x1a00003"), 0x1a00003u);
    EXPECT_EQ(platform::ParseWindowId("0X1A00003"), 0x1a00003u);
    EXPECT_EQ(platform::ParseWindowId("27262979"), 27262979u);
    // Zero is no window id, and signs, blanks or trailing letters spoil the whole text.
    // Hexadecimal digits need their 0x, so "abc" fails. The last two are too large: 0x1fffffff0
    // needs 33 bits, and the twenty nines exceed even 64.
    for (const char* bad : {"", "0", "0x", "0x0", "abc", "12a", "-5", "+5", " 5", "5 ",
                            "0x1fffffff0", "99999999999999999999"}) {
        EXPECT_EQ(platform::ParseWindowId(bad), std::nullopt) << '"' << bad << '"';
    }
    EXPECT_EQ(platform::WindowIdText(0x1a00003), "0x1a00003");
}

// One version number: CMake's project VERSION, which --version, the package and the manual
// page take, and the setup dialog's caption.
TEST(ProgramVersion, IsTheOneInTheSetupCaption) {
    const std::string caption = SetupCaption;
    // Takes all that follows the last " v", so the version must end the caption. Without a " v",
    // npos + 2 wraps round to 1 and the comparison fails on the rest of the caption.
    EXPECT_EQ(caption.substr(caption.rfind(" v") + 2), ProgramVersion());
}

}  // namespace
}  // namespace kestsss
