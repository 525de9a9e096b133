/*
 * Checks how INI entries are read and written, using real files in a temporary directory that
 * stands for the Windows directory. Most tests put raw bytes there through windowsDir_, call the
 * profile functions with a bare file name, then compare the raw bytes, the directory listing or
 * the value read back. Failure tests make a write impossible and expect a result of 0 with the old
 * file intact. Tests that kill a writer, limit its file size or take its rights away do so in a
 * forked child, because such changes would otherwise stay with the test process. These children
 * leave through _exit or a signal and so never run the parent's remaining checks.
 */
#include "profile/profile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_windows_dir.h"

namespace kestsss::platform {
namespace {

namespace fs = std::filesystem;

// The default is empty, so a missing file, section or key gives the same "" as an entry with an
// empty value. Tests that need to tell these apart compare the file's bytes instead.
std::string Read(std::string_view section, std::string_view key,
                 std::string_view file = "control.ini") {
    char buffer[255];
    const int count = GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file);
    // The string is built from the returned count rather than up to the first NUL, so a wrong
    // count shows up as a wrong value. At most 254 characters can come back.
    return std::string(buffer, static_cast<size_t>(count));
}

// Lists every name in the directory, not only INI files, so a temporary file left behind makes a
// comparison fail. The set makes the result independent of the order in which the directory is
// walked.
std::set<std::string> Entries(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Every line ending of `text` turned into `lineEnding`.
std::string WithLineEnding(const std::string& text, const std::string& lineEnding) {
    // The input must use bare LF. Text that already holds CR LF would come out as CR CR LF when CR
    // LF is asked for.
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += lineEnding;
        } else {
            result += c;
        }
    }
    return result;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own
// windowsDir_ and sees no files of another.
class ProfileTest : public testing::Test {
  protected:
    test::TempWindowsDir windowsDir_;
};

// Nearly every line is a trap for the lookup table that follows. Two Speed lines stand before the
// first header and belong to no section, Dup differs from its repeat only in case, and the first
// section's name comes back at the end with Later, which must stay hidden behind the first one.
const std::string LookupFile =
    "; Speed=1 before any section\n"
    "Speed=2\n"
    "[Screen Saver.Kest's]\n"
    "Speed=5\n"
    "  method =   Bounce   \n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Mismatched=\"x'\n"
    "Lone=\"\n"
    "Inner=a \"b\" c\n"
    "Empty=\n"
    "Dup=first\n"
    "DUP=second\n"
    ";Commented=yes\n"
    "Tab\t=\ttabbed\t\n"
    "no equals sign here\n"
    "Equals=a=b\n"
    "[ Other ]\n"
    "Speed=9\n"
    "[screen saver.kest's]\n"
    "Later=no\n";

struct LookupCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(ProfileTest, FindsValuesLikeTheDesktop) {
    // Quotes go only as a matching pair around the whole value: 'x' gives x, while "x' keeps both
    // marks. The lone quote stays, since one character cannot be both the opening and the closing
    // mark. Blanks inside a removed pair survive, blanks outside do not. Only the first '=' splits
    // a line, so Equals=a=b gives a=b.
    const LookupCase cases[] = {
        {"Screen Saver.Kest's", "Speed", "5"},
        {"SCREEN SAVER.KEST'S", "sPEED", "5"},
        {"Screen Saver.Kest's", "Method", "Bounce"},
        {"Screen Saver.Kest's", "Quoted", "  spaced  "},
        {"Screen Saver.Kest's", "Single", "x"},
        {"Screen Saver.Kest's", "Mismatched", "\"x'"},
        {"Screen Saver.Kest's", "Lone", "\""},
        {"Screen Saver.Kest's", "Inner", "a \"b\" c"},
        {"Screen Saver.Kest's", "Empty", ""},
        {"Screen Saver.Kest's", "Dup", "first"},
        {"Screen Saver.Kest's", "Commented", ""},
        {"Screen Saver.Kest's", ";Commented", ""},
        {"Screen Saver.Kest's", "Tab", "tabbed"},
        {"Screen Saver.Kest's", "Equals", "a=b"},
        {"Screen Saver.Kest's", "Missing", ""},
        {"Other", "Speed", "9"},
        {"Screen Saver.Kest's", "Later", ""},
        {"No Such Section", "Speed", ""},
    };
    // A lone CR ends a line as LF and CR LF do; a byte-order mark is no part of the text.
    for (const char* lineEnding : {"\n", "\r\n", "\r"}) {
        for (const char* start : {"", "\xEF\xBB\xBF"}) {
            // Three line endings with and without the mark make six files, and all cases run
            // against each. The mark stands directly before the leading comment line.
            windowsDir_.Write("control.ini", start + WithLineEnding(LookupFile, lineEnding));
            for (const auto& c : cases) {
                // PrintToString escapes the line ending, so a CR or LF is readable in a failure
                // message. *start is the terminating NUL for the empty prefix, which leaves " BOM"
                // out.
                SCOPED_TRACE(testing::Message()
                             << "[" << c.section << "] " << c.key << " ending "
                             << testing::PrintToString(lineEnding) << (*start ? " BOM" : ""));
                EXPECT_EQ(Read(c.section, c.key), c.expected);
            }
        }
    }
}

// Blanks are ignored on both sides of the comparison: inside the brackets in the file and around
// the name the caller passes. Tabs count as blanks, and case is still ignored, as " tabbed " finds
// [\tTabbed\t].
TEST_F(ProfileTest, SectionNamesMatchWithoutTheirSurroundingBlanks) {
    windowsDir_.Write("control.ini", "[ Other ]\nSpeed=9\n[\tTabbed\t]\nK=t\n");
    EXPECT_EQ(Read("Other", "Speed"), "9");
    EXPECT_EQ(Read("  Other\t", "Speed"), "9");
    EXPECT_EQ(Read(" tabbed ", "K"), "t");
}

TEST_F(ProfileTest, ALastLineEndingInALoneCrKeepsNoCrInItsValue) {
    // The other lines end in LF and only the final byte is a CR, so a reader that settles on one
    // line ending for the whole file would return Bounce with a CR attached.
    windowsDir_.Write("control.ini", "[Screen Saver.Kest's]\nMethod=Bounce\r");
    EXPECT_EQ(Read("Screen Saver.Kest's", "Method"), "Bounce");
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
    char buffer[16];
    // The count leaves out the terminating NUL: "fallback" has 8 characters and takes 9 bytes of
    // the buffer.
    EXPECT_EQ(GetPrivateProfileString("S", "K", "fallback", buffer, sizeof buffer, "none.ini"), 8);
    EXPECT_STREQ(buffer, "fallback");
    EXPECT_EQ(Read("S", "K", "none.ini"), "");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(windowsDir_.File("none.ini")));
}

TEST_F(ProfileTest, CopiesAtMostOneByteLessThanTheBuffer) {
    windowsDir_.Write("control.ini", "[S]\nK=" + std::string(300, 'v') + "\nShort=abc\n");
    char buffer[255];
    // 300 characters are cut to 254, which leaves the last of the 255 bytes for the NUL.
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", buffer, 255, "control.ini"), 254);
    EXPECT_EQ(std::string(buffer), std::string(254, 'v'));

    // Filled with x so that a missing terminator cannot pass unnoticed as a zero that was there
    // before.
    char small[3] = {'x', 'x', 'x'};
    EXPECT_EQ(GetPrivateProfileString("S", "Short", "", small, 3, "control.ini"), 2);
    EXPECT_STREQ(small, "ab");
    // A buffer of one byte has room for the NUL alone, so the count is 0 though the key exists.
    EXPECT_EQ(GetPrivateProfileString("S", "Short", "", small, 1, "control.ini"), 0);
    EXPECT_STREQ(small, "");
    // The default is cut by the same rule as a value: "default" in three bytes becomes "de" with a
    // count of 2.
    EXPECT_EQ(GetPrivateProfileString("S", "Missing", "default", small, 3, "control.ini"), 2);
    EXPECT_STREQ(small, "de");
}

// The rewrites follow each other at once, so their modification times may be equal. A cache that
// trusted the time alone could then return the old value. Removing the file must take effect at
// once too.
TEST_F(ProfileTest, SeesEveryChangeOfTheFileAtTheNextRead) {
    windowsDir_.Write("control.ini", "[S]\nMethod=Bounce\n");
    EXPECT_EQ(Read("S", "Method"), "Bounce");
    windowsDir_.Write("control.ini", "[S]\nMethod=Vertical\n");
    EXPECT_EQ(Read("S", "Method"), "Vertical");
    fs::remove(windowsDir_.File("control.ini"));
    EXPECT_EQ(Read("S", "Method"), "");
}

TEST_F(ProfileTest, BytesAboveAsciiSurviveReadsAndRewrites) {
    // These bytes are not valid UTF-8, and where char is signed they are negative, 0xFF being -1
    // like EOF. Code that classifies or folds characters must therefore neither change nor drop
    // them.
    const std::string latin1 = "c:\\bilder\\\xE9t\xE9 \xFF\x80\xA0.bmp";
    windowsDir_.Write("control.ini", "[S]\nOld=\xC4rger\n");
    ASSERT_NE(WritePrivateProfileString("S", "Picture", latin1, "control.ini"), 0);
    EXPECT_EQ(Read("S", "Picture"), latin1);
    EXPECT_EQ(Read("S", "Old"), "\xC4rger");
    // The raw comparison shows that the untouched Old line was not re-encoded either.
    EXPECT_EQ(windowsDir_.Read("control.ini"), "[S]\nOld=\xC4rger\nPicture=" + latin1 + "\n");
}

// A desktop's control.ini as found: CRLF lines, comments, other sections, a duplicate, a line
// that is no entry at all.
const std::string DesktopFile =
    "; written by hand\r\n"
    "[windows]\r\n"
    "load=\r\n"
    "this line is no entry\r\n"
    "[Screen Saver.Kest's]\r\n"
    "Speed=5\r\n"
    "Speed=6\r\n"
    "Method = Bounce\r\n"
    "\r\n"
    "; the desktop's own\r\n"
    "[ScreenSaver]\r\n"
    "Password=kiC\r\n";

struct WriteCase {
    const char* what;
    // Held as std::string, unlike the other members, because several expected texts are built by
    // appending to DesktopFile.
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST_F(ProfileTest, WritesChangeOneEntryAndKeepEverythingElse) {
    // A new value follows the '=' directly, so "Method = Bounce" becomes "Method =Random". A new
    // key goes after the section's last entry, before the blank line that separates the next
    // section. Added lines take their ending from the file, and LF when it has none. In the case
    // of LF lines with a final lone CR, the LF added before [T] joins that CR, so the bytes there
    // read as a single CR LF.
    const WriteCase cases[] = {
        {"replaces the first of duplicate keys", DesktopFile, "screen saver.kest's", "SPEED", "7",
         "; written by hand\r\n[windows]\r\nload=\r\nthis line is no entry\r\n"
         "[Screen Saver.Kest's]\r\nSpeed=7\r\nSpeed=6\r\nMethod = Bounce\r\n\r\n"
         "; the desktop's own\r\n[ScreenSaver]\r\nPassword=kiC\r\n"},
        {"keeps the name's spelling and blanks before '='", DesktopFile, "Screen Saver.Kest's",
         "method", "Random",
         "; written by hand\r\n[windows]\r\nload=\r\nthis line is no entry\r\n"
         "[Screen Saver.Kest's]\r\nSpeed=5\r\nSpeed=6\r\nMethod =Random\r\n\r\n"
         "; the desktop's own\r\n[ScreenSaver]\r\nPassword=kiC\r\n"},
        {"puts a new key after the section's last key, with CRLF", DesktopFile,
         "Screen Saver.Kest's", "Mute", "True",
         "; written by hand\r\n[windows]\r\nload=\r\nthis line is no entry\r\n"
         "[Screen Saver.Kest's]\r\nSpeed=5\r\nSpeed=6\r\nMethod = Bounce\r\nMute=True\r\n\r\n"
         "; the desktop's own\r\n[ScreenSaver]\r\nPassword=kiC\r\n"},
        {"adds a key to the last section", DesktopFile, "ScreenSaver", "Extra", "",
         DesktopFile + "Extra=\r\n"},
        {"appends a new section", DesktopFile, "New", "Key", "v",
         DesktopFile + "\r\n[New]\r\nKey=v\r\n"},
        {"puts a key right after a header of a section without keys", "[Empty]\n\n[Next]\nA=1\n",
         "Empty", "K", "v", "[Empty]\nK=v\n\n[Next]\nA=1\n"},
        {"keeps a missing final line ending missing", "[S]\nA=1", "S", "B", "2", "[S]\nA=1\nB=2"},
        {"ends the last line before a new section", "[S]\nA=1", "T", "B", "2",
         "[S]\nA=1\n\n[T]\nB=2\n"},
        {"does not add a second blank line", "[S]\nA=1\n\n", "T", "B", "2",
         "[S]\nA=1\n\n[T]\nB=2\n"},
        {"replaces a value in a line without a line ending", "[S]\nA=1", "S", "A", "22",
         "[S]\nA=22"},
        {"writes to the first of duplicate sections", "[S]\nA=1\n[s]\nB=2\n", "S", "B", "3",
         "[S]\nA=1\nB=3\n[s]\nB=2\n"},
        {"finds the first section after a byte-order mark and keeps the mark",
         "\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "2", "\xEF\xBB\xBF[S]\nA=2\n"},
        {"appends to a text of a byte-order mark alone", "\xEF\xBB\xBF", "S", "A", "1",
         "\xEF\xBB\xBF[S]\nA=1\n"},
        {"writes CR-only lines into a CR-only file", "[S]\rA=1\r", "S", "B", "2",
         "[S]\rA=1\rB=2\r"},
        {"replaces a value whose line ends in a lone CR", "[S]\rA=1\r", "S", "A", "3",
         "[S]\rA=3\r"},
        {"appends a section after a last line ending in a lone CR", "[S]\nA=1\r", "T", "B", "2",
         "[S]\nA=1\r\n[T]\nB=2\n"},
        {"finds a section named with blanks around it", "[ S ]\nA=1\n", " S\t", "A", "2",
         "[ S ]\nA=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        windowsDir_.Write("control.ini", c.before);
        EXPECT_NE(WritePrivateProfileString(c.section, c.key, c.value, "control.ini"), 0);
        // The whole file is compared byte by byte, so a change to any comment, blank line or other
        // section fails the case.
        EXPECT_EQ(windowsDir_.Read("control.ini"), c.after);
    }
}

TEST_F(ProfileTest, CreatesTheWindowsDirectoryAndTheFile) {
    const fs::path nested = windowsDir_.Path() / "not" / "yet";
    // From here the profile functions work in the nested directory, while windowsDir_ still
    // resolves names against its own path. That is why the raw read below needs the not/yet
    // prefix.
    setenv("KESTSSS_WINDIR", nested.c_str(), 1);
    ASSERT_NE(WritePrivateProfileString("Screen Saver.Kest's", "Speed", "5", "control.ini"), 0);
    EXPECT_EQ(windowsDir_.Read("not/yet/control.ini"), "[Screen Saver.Kest's]\nSpeed=5\n");
    EXPECT_EQ(Read("Screen Saver.Kest's", "Speed"), "5");
}

// control.ini holds the stored password: what a write creates is its owner's alone, whatever
// the umask, and a secret written to an open file closes it.
TEST_F(ProfileTest, CreatesFilesAndDirectoriesForTheOwnerAloneAndSecretsTighten) {
    // Gives 0 when stat fails, which matches none of the expected modes, so a missing file fails
    // the check. The mask drops the file type bits and keeps the permission bits.
    const auto modeOf = [](const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    // With 022 an ordinary creation would give 0755 and 0644, so the 0700 and 0600 expected below
    // can only come from modes the write asks for itself.
    const mode_t umaskBefore = ::umask(022);
    const fs::path nested = windowsDir_.Path() / "fresh";
    setenv("KESTSSS_WINDIR", nested.c_str(), 1);
    ASSERT_NE(WritePrivateProfileString("Screen Saver.Kest's", "Speed", "5", "control.ini"), 0);
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(nested / "control.ini"), 0600u);

    ::chmod((nested / "control.ini").c_str(), 0644);
    ASSERT_NE(WritePrivateProfileString("Screen Saver.Kest's", "Speed", "6", "control.ini"), 0);
    EXPECT_EQ(modeOf(nested / "control.ini"), 0644u) << "a rewrite keeps the mode";
    ASSERT_NE(WritePrivateProfileSecret("ScreenSaver", "Password", "kiC", "control.ini"), 0);
    EXPECT_EQ(modeOf(nested / "control.ini"), 0600u);
    // Also when the value was there already and the content does not change.
    ::chmod((nested / "control.ini").c_str(), 0664);
    ASSERT_NE(WritePrivateProfileSecret("ScreenSaver", "Password", "kiC", "control.ini"), 0);
    EXPECT_EQ(modeOf(nested / "control.ini"), 0600u);
    EXPECT_EQ(Read("Screen Saver.Kest's", "Speed"), "6");
    ::umask(umaskBefore);
}

TEST_F(ProfileTest, FileNamesInTheWindowsDirectoryIgnoreCase) {
    windowsDir_.Write("control.ini", "[ScreenSaver]\nPassword=kiC\n");
    EXPECT_EQ(Read("ScreenSaver", "Password", "Control.Ini"), "kiC");
    ASSERT_NE(WritePrivateProfileString("ScreenSaver", "Password", "j", "Control.Ini"), 0);
    // Had the write taken the name literally, a second file Control.Ini would stand beside the
    // first on a case-sensitive file system.
    EXPECT_EQ(Entries(windowsDir_.Path()), std::set<std::string>{"control.ini"});
    EXPECT_EQ(windowsDir_.Read("control.ini"), "[ScreenSaver]\nPassword=j\n");
    // The path carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(ProfilePath("CONTROL.INI"), windowsDir_.File("control.ini").string());

    // A new file keeps the name as it was given.
    ASSERT_NE(WritePrivateProfileString("S", "K", "v", "New.Ini"), 0);
    EXPECT_TRUE(fs::exists(windowsDir_.File("New.Ini")));
}

TEST_F(ProfileTest, AFileNameWithADirectoryIsUsedAsGiven) {
    fs::create_directory(windowsDir_.Path() / "other");
    const fs::path elsewhere = windowsDir_.Path() / "other" / "elsewhere.ini";
    ASSERT_NE(WritePrivateProfileString("S", "K", "v", elsewhere.string()), 0);
    EXPECT_EQ(windowsDir_.Read("other/elsewhere.ini"), "[S]\nK=v\n");
    EXPECT_EQ(Read("S", "K", elsewhere.string()), "v");
    // A bare name is looked up in the Windows directory itself and not in its subdirectories.
    EXPECT_EQ(Read("S", "K", "elsewhere.ini"), "");

    // A directory that does not exist is not made.
    const fs::path nowhere = windowsDir_.Path() / "no" / "dir.ini";
    // Only a missing Windows directory is created on demand. With a path given by the caller, a
    // missing parent makes the write fail.
    EXPECT_EQ(WritePrivateProfileString("S", "K", "v", nowhere.string()), 0);
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
}

TEST_F(ProfileTest, ARewriteKeepsPermissionsAndSymbolicLinks) {
    windowsDir_.Write("real.ini", "[S]\nK=1\n");
    fs::create_symlink(windowsDir_.File("real.ini"), windowsDir_.File("control.ini"));
    ::chmod(windowsDir_.File("real.ini").c_str(), 0640);

    // Renaming a new file over control.ini would replace the link with a plain file, so the write
    // has to resolve the link and work on real.ini. The mode 0640 differs from the 0600 of a new
    // file, which shows that it was carried over.
    ASSERT_NE(WritePrivateProfileString("S", "K", "2", "control.ini"), 0);
    EXPECT_TRUE(fs::is_symlink(windowsDir_.File("control.ini")));
    EXPECT_EQ(windowsDir_.Read("real.ini"), "[S]\nK=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(windowsDir_.File("real.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ProfileTest, AWriteThroughADanglingLinkCreatesItsTarget) {
    fs::create_directory(windowsDir_.File("real"));
    // The target is relative, so it has to be resolved against the directory of the link, not the
    // working directory of the process. The directory real exists but settings.ini does not yet.
    fs::create_symlink("real/settings.ini", windowsDir_.File("control.ini"));
    ASSERT_NE(WritePrivateProfileString("S", "K", "1", "control.ini"), 0);
    EXPECT_TRUE(fs::is_symlink(windowsDir_.File("control.ini")));
    EXPECT_EQ(windowsDir_.Read("real/settings.ini"), "[S]\nK=1\n");
    EXPECT_EQ(Read("S", "K"), "1");
}

// The two links point at each other, so following them must end in a failure rather than go on
// forever, and neither link may be replaced by a file.
TEST_F(ProfileTest, ALinkLoopFailsTheWrite) {
    fs::create_symlink("b.ini", windowsDir_.File("control.ini"));
    fs::create_symlink("control.ini", windowsDir_.File("b.ini"));
    EXPECT_EQ(WritePrivateProfileString("S", "K", "1", "control.ini"), 0);
    EXPECT_TRUE(fs::is_symlink(windowsDir_.File("control.ini")));
}

// A file beyond 1 MB (2 GB here, sparse) is neither read nor rewritten, and costs no memory.
TEST_F(ProfileTest, AFileOverOneMegabyteIsNotReadAndNotRewritten) {
    windowsDir_.Write("control.ini", "[S]\nK=1\n");
    // Growing the file only adds a hole, which reads as zeros and takes next to no disk space. The
    // valid entry at its start would be found if the size were not checked first.
    fs::resize_file(windowsDir_.File("control.ini"), 2ULL << 30);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read("S", "K"), "");
    EXPECT_EQ(Read("S", "K"), "");
    EXPECT_EQ(WritePrivateProfileString("S", "K", "2", "control.ini"), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fs::file_size(windowsDir_.File("control.ini")), 2ULL << 30);
    EXPECT_EQ(Entries(windowsDir_.Path()), std::set<std::string>{"control.ini"});
    // One line for the reads, however many, and one for the refused write.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    // ru_maxrss is the peak of the whole process so far, in kilobytes on Linux. The bound is 512
    // MB, which loading the 2 GB file would exceed.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 512 * 1024) << "kilobytes";
}

TEST_F(ProfileTest, AWriteThatWouldPassOneMegabyteIsRefused) {
    // The file has 4 bytes of header, 4 of "Big=", 1048556 of value and a final LF, 1048565 in
    // all. That is 11 below the limit, so it may be read, but the new line needs 106 bytes. The
    // refusal therefore comes from the size of the result, not of the existing file.
    windowsDir_.Write("control.ini", "[S]\nBig=" + std::string(1024 * 1024 - 20, 'x') + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(WritePrivateProfileString("S", "More", std::string(100, 'y'), "control.ini"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fs::file_size(windowsDir_.File("control.ini")), 1024 * 1024 - 11);
}

// Writers killed at any moment: the file is always whole, with its mode, and what is left
// beside it is at most the one temporary name, with the final mode, which the next write
// takes away.
TEST_F(ProfileTest, WritersKilledAtAnyMomentLeaveOneTemporaryNameAtMost) {
    windowsDir_.Write("control.ini", "[S]\nPassword=secret\n");
    ::chmod(windowsDir_.File("control.ini").c_str(), 0600);
    // The fixed seed repeats the same series of delays in every run, though the moment each kill
    // hits still depends on the scheduler.
    std::mt19937 random(12);
    // The counter hides the function of the same name, so the call below needs its leading "::".
    for (int kill = 0; kill < 150; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child can leave only by the signal and never reaches the
            // checks below.
            for (int i = 0;; ++i)
                WritePrivateProfileString("S", "Value", std::to_string(i), "control.ini");
        }
        // Waits 0 to 2999 microseconds, so that kills fall both before the first write and in the
        // middle of later ones. The child is reaped before the directory is listed, so nothing
        // changes during the checks.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (const std::string& name : Entries(windowsDir_.Path())) {
            ASSERT_TRUE(name == "control.ini" || name == "control.ini.kestsss-write") << name;
            struct stat info {};
            ASSERT_EQ(::stat(windowsDir_.File(name).c_str(), &info), 0);
            // The temporary file holds the password as well, so it must have the narrow mode from
            // the moment it can be seen, not only after it takes the final name.
            EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        }
        ASSERT_EQ(Read("S", "Password"), "secret");
    }
    // A kill may have left the temporary name behind. One completed write must both succeed in
    // spite of it and clear it away.
    ASSERT_NE(WritePrivateProfileString("S", "Value", "last", "control.ini"), 0);
    EXPECT_EQ(Entries(windowsDir_.Path()), std::set<std::string>{"control.ini"});
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAlone) {
    const std::string before = "[S]\nK=1\n";
    windowsDir_.Write("control.ini", before);
    struct Refused {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would not read back as written. A line break in a value starts a new line, '='
    // in a key moves the split, ']' ends the section name early, ';' turns the entry into a
    // comment, and a leading blank is trimmed on reading, so the key would not be found under its
    // own name.
    const Refused cases[] = {
        {"S", "K", "two\nlines"}, {"S", "K", "cr\r"}, {"S", "K=", "v"}, {"S", "", "v"},
        {"S]", "K", "v"},         {"S\n", "K", "v"},  {"S", ";K", "v"}, {"S", " K", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "/" << c.key << "/" << c.value);
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "control.ini"), 0);
    }
    EXPECT_EQ(windowsDir_.Read("control.ini"), before);
}

TEST_F(ProfileTest, AWindowsDirectoryThatCannotBeMadeFailsTheWrite) {
    // A plain file in the place of the directory stops root as well, so this test needs no change
    // of privileges.
    windowsDir_.Write("plain-file", "");
    setenv("KESTSSS_WINDIR", windowsDir_.File("plain-file").c_str(), 1);
    EXPECT_EQ(WritePrivateProfileString("S", "K", "v", "control.ini"), 0);
}

// A child process whose files cannot grow beyond a few bytes stands in for a full disk.
TEST_F(ProfileTest, AFullDiskLeavesTheOldFileAsItWas) {
    const std::string before = "[S]\nK=old\n";
    windowsDir_.Write("control.ini", before);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills a process that passes its file size limit. Ignored, it lets
        // the write call fail with EFBIG, so the error handling runs as it would on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // The old text of 10 bytes fits into 16, the new one of 107 does not. Some bytes may reach
        // the temporary file before the failure, which is why the directory listing is checked at
        // the end.
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The result of the write becomes the exit code, so 0 means the failure was reported.
        _exit(WritePrivateProfileString("S", "K", std::string(100, 'n'), "control.ini"));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    EXPECT_EQ(windowsDir_.Read("control.ini"), before);
    EXPECT_EQ(Entries(windowsDir_.Path()), std::set<std::string>{"control.ini"});
}

// How a write in a child process went, as its exit code.
enum WriteOutcome : int { Refused = 0, ReportedSuccess = 1, ValueUnreadable = 2, NotPrepared = 3 };

// Runs one write in a child process after `prepare` has taken the child's right to write to
// the Windows directory away. The child first reads the old value, so that a refused write
// shows a write that failed, not a file that could not be read.
WriteOutcome WriteInChild(bool (*prepare)(const fs::path& directory), const fs::path& directory) {
    // The child is needed because dropped privileges and a new namespace cannot simply be undone
    // in the test process.
    const pid_t child = ::fork();
    if (child == 0) {
        if (!prepare(directory))
            _exit(NotPrepared);
        if (Read("S", "K") != "old")
            _exit(ValueUnreadable);
        _exit(WritePrivateProfileString("S", "K", "new", "control.ini") != 0 ? ReportedSuccess
                                                                             : Refused);
    }
    int status = 0;
    // A failed fork, a failed wait and a child killed by a signal all count as ValueUnreadable.
    // The callers skip only on NotPrepared, so these cases fail the test instead of hiding behind
    // a skip.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return ValueUnreadable;
    return static_cast<WriteOutcome>(WEXITSTATUS(status));
}

// Directory permissions do not bind root, so a root child gives its privileges up first.
bool DropRoot(const fs::path&) {
    constexpr uid_t Nobody = 65534;
    if (::geteuid() != 0)
        return true;
    // The order matters: after setuid the process may no longer change its groups. Called as root,
    // setuid replaces the real, effective and saved IDs, so the child cannot return to root.
    return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
}

bool WriteProcFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // The stream buffers the text, so a refusal by the kernel appears only when the buffer is
    // flushed. Closing before the state is tested makes that error count.
    out.close();
    return static_cast<bool>(out);
}

// A read-only bind mount of the directory binds root as well. It lives in a mount namespace
// of the child's own, so it goes with the child; a user without privileges gets the right to
// mount through a user namespace of its own.
bool MountReadOnly(const fs::path& directory) {
    // Both IDs are read before unshare, because in a new user namespace without a mapping they
    // would show as the overflow ID.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0) {
        // An unprivileged process must write "deny" to setgroups before the kernel accepts its
        // gid_map. A map such as "0 1000 1" makes outside user 1000 appear as root inside, for a
        // single ID.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            !WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // First all mounts are made private, so that nothing spreads to the parent's namespace. Then
    // the directory is bound onto itself to become a mount point of its own, and only a remount of
    // that bind applies the read-only flag.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                   nullptr) == 0;
}

TEST_F(ProfileTest, ADirectoryWithoutWritePermissionLeavesTheOldFileAsItWas) {
    const std::string before = "[S]\nK=old\n";
    windowsDir_.Write("control.ini", before);
    // Read and search permission stay, so the child can still read the old value after it has
    // become another user. Only creating, renaming and removing entries is barred.
    fs::permissions(windowsDir_.Path(), fs::perms(0555));
    const WriteOutcome outcome = WriteInChild(DropRoot, windowsDir_.Path());
    // Restored before the skip below, so that entries can be created and removed again on that
    // path too.
    fs::permissions(windowsDir_.Path(), fs::perms(0755));
    if (outcome == NotPrepared)
        GTEST_SKIP() << "root could not give its privileges up";
    EXPECT_EQ(outcome, Refused);
    EXPECT_EQ(windowsDir_.Read("control.ini"), before);
    EXPECT_EQ(Entries(windowsDir_.Path()), std::set<std::string>{"control.ini"});
}

// A file its owner has made read-only is not replaced, though the directory would let a new
// file take its place.
TEST_F(ProfileTest, AReadOnlyFileIsLeftAsItWas) {
    const std::string before = "[S]\nK=old\n";
    windowsDir_.Write("control.ini", before);
    fs::permissions(windowsDir_.File("control.ini"), fs::perms(0444));
    // The directory is open to everyone, so creating a temporary file and renaming it would work
    // even for the user the child turns into. The refusal has to come from the write looking at
    // the file's own mode.
    fs::permissions(windowsDir_.Path(), fs::perms(0777));
    const WriteOutcome outcome = WriteInChild(DropRoot, windowsDir_.Path());
    if (outcome == NotPrepared)
        GTEST_SKIP() << "root could not give its privileges up";
    EXPECT_EQ(outcome, Refused);
    EXPECT_EQ(windowsDir_.Read("control.ini"), before);
    EXPECT_EQ(Entries(windowsDir_.Path()), std::set<std::string>{"control.ini"});
}

TEST_F(ProfileTest, AReadOnlyFileSystemLeavesTheOldFileAsItWas) {
    const std::string before = "[S]\nK=old\n";
    windowsDir_.Write("control.ini", before);
    // The permission bits are left alone here, so the mount is the only obstacle. It ends with the
    // child, and the checks below see the directory as usual.
    const WriteOutcome outcome = WriteInChild(MountReadOnly, windowsDir_.Path());
    if (outcome == NotPrepared)
        GTEST_SKIP() << "the system gives this process no mount namespace of its own";
    EXPECT_EQ(outcome, Refused);
    EXPECT_EQ(windowsDir_.Read("control.ini"), before);
    EXPECT_EQ(Entries(windowsDir_.Path()), std::set<std::string>{"control.ini"});
}

// Two programs (the setup and the saver, say) writing at the same time: no write may be lost
// and a reader must never see a half-written file.
TEST_F(ProfileTest, ConcurrentWritersLoseNothing) {
    constexpr int WritesPerProcess = 200;
    std::vector<pid_t> children;
    // Nothing has created control.ini yet, so the two children also race for its creation. Their
    // key prefixes differ, so neither may overwrite an entry of the other.
    for (int writer = 1; writer <= 2; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int n = 0; n < WritesPerProcess; ++n) {
                const std::string key = "P" + std::to_string(writer) + " Key " + std::to_string(n);
                if (WritePrivateProfileString("S", key, "v" + std::to_string(n), "control.ini") ==
                    0) {
                    ++failures;
                }
            }
            _exit(failures > 0 ? 1 : 0);
        }
        children.push_back(child);
    }

    // The whole line must match, so a line cut off before its value, such as "P1 Key 1", counts as
    // torn.
    const std::regex wellFormed(R"(\[S\]|P[12] Key \d+=v\d+)");
    size_t entriesSeen = 0;
    std::vector<int> exitCodes;
    while (exitCodes.size() < children.size()) {
        std::istringstream text(windowsDir_.Read("control.ini"));
        size_t entries = 0;
        for (std::string line; std::getline(text, line);) {
            ASSERT_TRUE(std::regex_match(line, wellFormed)) << "torn line: " << line;
            if (line != "[S]")
                ++entries;
        }
        // Entries are only added, so the number may never fall from one snapshot to the next. A
        // drop would mean that a writer had replaced the file from an outdated copy.
        ASSERT_GE(entries, entriesSeen) << "entries went missing";
        entriesSeen = entries;
        int status = 0;
        // With WNOHANG the call returns 0 while both writers still run, so the loop goes on
        // reading during the writes. A writer that died by a signal is recorded as -1 and fails
        // the comparison after the loop.
        if (::waitpid(-1, &status, WNOHANG) > 0) {
            exitCodes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
    }
    EXPECT_EQ(exitCodes, std::vector<int>(children.size(), 0)) << "a writer saw a failed write";

    for (int writer = 1; writer <= 2; ++writer) {
        for (int n = 0; n < WritesPerProcess; ++n) {
            const std::string key = "P" + std::to_string(writer) + " Key " + std::to_string(n);
            // All 400 keys must be there with their own values, for example v7 under "P2 Key 7".
            // This also catches a value cut short, as v1 for v12 would still pass the pattern
            // above.
            ASSERT_EQ(Read("S", key), "v" + std::to_string(n)) << key;
        }
    }
}

}  // namespace
}  // namespace kestsss::platform
