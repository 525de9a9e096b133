/*
 * Follows the help file from its name to its content: first how a path is formed from a directory,
 * then that the built files lie at those paths, then which help namespaces they hold. The later
 * tests read the files the build made, so they fail if those are absent. The last one works on
 * copies in a temporary directory.
 */
#include "ui/help_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "files/file_lookup.h"
#include "viewers/help_collection.h"
#include "viewers/win_help.h"
#include "support/temp_windows_dir.h"

namespace kestsss {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    std::string directory;
    std::string helpFile;
};

TEST(HelpAccessTest, HelpFileNameIsTheDirectoryWithOneSeparatorAndTheName) {
    // Blanks at the end are dropped before the separator is looked at, so "/usr/lib/kestsss/ "
    // gains no second slash. An empty directory gives the same path as the root.
    const NameCase cases[] = {
        {"/", "/KESTS_SS.HLP"},  // the root directory: one separator
        {"/   ", "/KESTS_SS.HLP"},
        {"/usr/lib/kestsss", "/usr/lib/kestsss/KESTS_SS.HLP"},
        {"/usr/lib/kestsss/", "/usr/lib/kestsss/KESTS_SS.HLP"},
        {"/usr/lib/kestsss  ", "/usr/lib/kestsss/KESTS_SS.HLP"},
        {"/usr/lib/kestsss/ ", "/usr/lib/kestsss/KESTS_SS.HLP"},
        {"/home/me/my programs", "/home/me/my programs/KESTS_SS.HLP"},  // inner blanks stay
        {"", "/KESTS_SS.HLP"},
    };
    for (const NameCase& entry : cases) {
        EXPECT_EQ(HelpFilePath(entry.directory), entry.helpFile) << '"' << entry.directory << '"';
    }
}

TEST(HelpAccessTest, TheProgramsHelpFileLiesInTheProgramsDirectory) {
    EXPECT_EQ(ProgramHelpFile(), HelpFilePath(platform::ProgramDirectory()));
    EXPECT_TRUE(fs::is_regular_file(ProgramHelpFile())) << "the build makes it there";
    EXPECT_TRUE(fs::is_regular_file(platform::ViewerInstructionsFile()));
}

TEST(HelpCollectionTest, TheBuiltHelpFileHoldsTheProgramsPagesAndTheViewersInstructions) {
    const auto programHelp = platform::ReadHelpCollection(ProgramHelpFile());
    // The result is dereferenced below, so the test has to stop here when the file cannot be read.
    ASSERT_TRUE(programHelp);
    const auto instructions = platform::ReadHelpCollection(platform::ViewerInstructionsFile());
    ASSERT_TRUE(instructions);
    // Exactly one namespace is required before front() is used, which needs a list that is not
    // empty.
    ASSERT_EQ(instructions->namespaces.size(), 1u);
    EXPECT_EQ(programHelp->namespaces.size(), 2u);
    // The viewer's one namespace must be among the program's two, so the program's help also
    // offers the viewer's instructions.
    EXPECT_NE(std::find(programHelp->namespaces.begin(), programHelp->namespaces.end(),
                        instructions->namespaces.front()),
              programHelp->namespaces.end());
}

TEST(HelpCollectionTest, ReadingNeitherCreatesNorChangesTheFile) {
    test::TempWindowsDir dir;
    // SQLite, which Qt's help files are built on, creates a missing database when it is opened by
    // default, so a failed read alone would not prove that the disk was left untouched.
    const fs::path missing = dir.File("KESTS_SS.HLP");
    EXPECT_FALSE(platform::ReadHelpCollection(missing.string()));
    EXPECT_FALSE(fs::exists(missing));

    const fs::path copy = dir.File("copy.HLP");
    fs::copy_file(ProgramHelpFile(), copy);
    // The two .qch files go along under their own names, so the copied collection has the same
    // neighbours as the original.
    fs::copy_file(fs::path(ProgramHelpFile()).parent_path() / "kestsss-help.qch",
                  dir.File("kestsss-help.qch"));
    fs::copy_file(fs::path(ProgramHelpFile()).parent_path() / "viewer-help.qch",
                  dir.File("viewer-help.qch"));
    // Time and size are taken after the copying, so a difference later can come only from the
    // read.
    const auto before = fs::last_write_time(copy);
    const auto sizeBefore = fs::file_size(copy);
    EXPECT_TRUE(platform::ReadHelpCollection(copy.string()));
    EXPECT_EQ(fs::last_write_time(copy), before);
    EXPECT_EQ(fs::file_size(copy), sizeBefore);
    // SQLite keeps a rollback journal under this suffix while it writes; one left behind would
    // betray a write.
    EXPECT_FALSE(fs::exists(dir.File("copy.HLP-journal")));
}

}  // namespace
}  // namespace kestsss
