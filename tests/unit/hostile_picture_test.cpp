// Picture files that state sizes they do not have: refused from their headers before
// anything is allocated, and libwmf kept in its cage for whatever the checks let through.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QImage>
#include <chrono>

#include "pictures/picture.h"
#include "pictures/picture_cage.h"
#include "support/hostile_pictures.h"
#include "support/temp_windows_dir.h"

namespace kestsss {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

QByteArray Bytes(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// An 8 x 8 24-bit bitmap in one colour (blue, green, red bytes), drawn by a StretchDIB.
std::string SolidBitmapMetafile(char blue, char green, char red) {
    std::string bitmap = test::BitmapInfoHeader(40, 8, 8, 24, 0, 0);
    for (int pixel = 0; pixel < 64; ++pixel)
        bitmap += std::string{blue, green, red};
    const std::string records = test::StretchDibRecord(bitmap) + test::EndOfMetafile();
    return test::MetafileOf(records, test::LargestRecordWords(records));
}

// An icon file of one entry whose PNG states `width` x `height` and holds nothing else.
std::string IconStatingPngSize(uint32_t width, uint32_t height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t side : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<char>((side >> shift) & 0xFF));
    }
    png.append(5 + 4, '\0');
    std::string icon;
    test::AppendLittleEndian(icon, 0, 2);
    test::AppendLittleEndian(icon, 1, 2);
    test::AppendLittleEndian(icon, 1, 2);
    icon.append(4, '\0');
    test::AppendLittleEndian(icon, 1, 2);
    test::AppendLittleEndian(icon, 32, 2);
    test::AppendLittleEndian(icon, png.size(), 4);
    test::AppendLittleEndian(icon, 22, 4);
    return icon + png;
}

struct HostileCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

class HostilePicture : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePicture, IsRefusedFromItsHeadersAtOnce) {
    test::TempWindowsDir dir;
    test::WriteBytes(dir.File("hostile"), GetParam().bytes);
    const auto started = Clock::now();
    EXPECT_TRUE(platform::LoadPicture(dir.File("hostile").string()).isNull());
    // Refused before any decoder ran: the cage's time limit was not needed.
    EXPECT_LT(Clock::now() - started, 500ms);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostilePicture,
    testing::Values(HostileCase{"MetafileBitmapWithShortHeader", test::HangingMetafile()},
                    HostileCase{"MetafileBitmapOf65535Squared", test::HugeBitmapMetafile()},
                    HostileCase{"MetafileClaimingAHugeRecord", test::HugeRecordMetafile()},
                    HostileCase{"RleBitmapOf5790Squared", test::HugeRleBitmap()},
                    HostileCase{"BitmapOf1048576By32", test::RleBitmapFile(1048576, 32, 0)},
                    HostileCase{"BitmapOf4097Wide", test::RleBitmapFile(4097, 16, 0)},
                    HostileCase{"BitmapOf4097High", test::RleBitmapFile(16, 4097, 0)},
                    HostileCase{"IconOf5000Squared", IconStatingPngSize(5000, 5000)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BoundedPicture, ABitmapOf4096OnASideIsStillAPicture) {
    test::TempWindowsDir dir;
    test::WriteBytes(dir.File("wide.bmp"), test::RleBitmapFile(4096, 16, 0));
    EXPECT_EQ(platform::LoadPicture(dir.File("wide.bmp").string()).size(), QSize(4096, 16));
}

TEST(BoundedPicture, AMetafileWithASoundBitmapIsDrawn) {
    test::TempWindowsDir dir;
    test::WriteBytes(dir.File("red.wmf"), SolidBitmapMetafile('\0', '\0', '\xFF'));
    const QImage image = platform::LoadPicture(dir.File("red.wmf").string());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(255, 0, 0));
}

// 52 bytes stating a frame of 32767 inches: the picture is the size it is shown at, not the
// largest one taken, and keeps its shape.
TEST(BoundedPicture, AMetafileIsDrawnNoLargerThanItIsShown) {
    test::TempWindowsDir dir;
    test::WriteBytes(dir.File("frame.wmf"), test::HugeFrameMetafile());
    EXPECT_EQ(platform::LoadPicture(dir.File("frame.wmf").string(), QSize(1024, 768)).size(),
              QSize(768, 768));
    EXPECT_EQ(platform::LoadPicture(dir.File("frame.wmf").string()).size(), QSize(4096, 4096));
}

long ChildrenPeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// The cage itself, given what the checks would refuse: libwmf's loop is cut off by the time
// limit, its allocation by the address-space limit, and either costs only the picture.
TEST(MetafileCage, CutsOffAHangAfterItsTimeLimit) {
    const auto started = Clock::now();
    EXPECT_TRUE(platform::RenderInHelper(Bytes(test::HangingMetafile())).isNull());
    const auto took = Clock::now() - started;
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 3s);
}

TEST(MetafileCage, KeepsAHugeAllocationWithinItsAddressSpace) {
    // libwmf skips the bitmap it cannot allocate: at most the 8 x 8 frame comes back.
    const QImage image = platform::RenderInHelper(Bytes(test::HugeBitmapMetafile()));
    EXPECT_TRUE(image.isNull() || image.size() == QSize(8, 8)) << image.width();
    EXPECT_LE(ChildrenPeakKilobytes() * 1024,
              static_cast<long>(platform::MetafileHelperAddressSpace));
}

TEST(MetafileCage, RefusesWhatIsNoMetafile) {
    EXPECT_TRUE(platform::RenderInHelper(QByteArray("not a metafile")).isNull());
}

}  // namespace
}  // namespace kestsss
