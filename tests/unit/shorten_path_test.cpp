/*
 * Checks how a path too long for its limit is shortened for display: its start stays, dots replace
 * the middle, and the tail begins at a separator.
 */
#include "setup/shorten_path.h"

#include <gtest/gtest.h>

namespace kestsss {
namespace {

struct ShortenCase {
    // Also the end of the test's name, so it must be unique and hold only letters and digits.
    const char* name;
    const char* path;
    const char* shown;
};

// CTest names a test by what gtest prints of its parameter.
void PrintTo(const ShortenCase& shortenCase, std::ostream* out) {
    *out << shortenCase.name;
}

class ShortenPathTest : public testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenPathTest, KeepsTheStartAndTheTailFromASeparator) {
    const QString shown = ShortenPath(QString::fromUtf8(GetParam().path), 35);
    EXPECT_EQ(shown.toStdString(), GetParam().shown);
    // The result may be one longer than the limit: the path of 40 characters is shown in 36.
    EXPECT_LE(shown.size(), 36);
}

// In the last case the file name alone has 34 characters; with "/a/.../" before it that makes 41,
// so no tail is shown.
INSTANTIATE_TEST_SUITE_P(
    Limit35, ShortenPathTest,
    testing::Values(ShortenCase{"ShortPathUnchanged", "/windows/marble.bmp", "/windows/marble.bmp"},
                    ShortenCase{"ExactlyTheLimit", "/home/kest/pictures/01234567890.bmp",
                                "/home/kest/pictures/01234567890.bmp"},
                    ShortenCase{"FortyCharacters", "c:/windows/system/pictures/mypicture.bmp",
                                "c:/.../system/pictures/mypicture.bmp"},
                    ShortenCase{"FortyEightCharacters",
                                "c:/windows/backgrounds/seasons/autumn/marble.bmp",
                                "c:/.../seasons/autumn/marble.bmp"},
                    ShortenCase{"NoSeparatorInTheTail",
                                "/a/b/c/d/e/f/g/h/abcdefghijklmnopqrstuvwxyz0123.bmp", "/a/..."}),
    [](const testing::TestParamInfo<ShortenCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestsss
