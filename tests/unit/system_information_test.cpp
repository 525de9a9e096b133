/*
 * Checks the texts for processor, coprocessor, mode, versions and free heap against tables of
 * fixed inputs, then asks the running machine for the same kinds of facts. The table tests depend
 * on no hardware, since each passes its flags, version words or byte counts in directly. The last
 * test instead compares the live answers with uname and /proc/meminfo, and uses bounds where the
 * exact value changes from moment to moment.
 */
#include "about/system_information.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>
#include <string>

#include "system/system_info.h"

namespace kestsss {
namespace {

using namespace platform;

// Comparing as std::string lets the tables hold plain literals: the characters are compared, not
// the pointers.
std::string Text(const QString& text) {
    return text.toStdString();
}

TEST(SystemInformation, FlagsGiveTheirTexts) {
    // Several processor bits may be set at once, and the highest wins: 486 with 386 gives "486",
    // 386 with 286 gives "386". With no bit set the processor reads "Other", while the other two
    // texts fall to "No" and "Standard".
    const struct {
        std::uint32_t flags;
        const char* cpu;
        const char* coprocessor;
        const char* mode;
    } cases[] = {
        {WF_CPU486 | WF_CPU386 | WF_80x87 | WF_ENHANCED, "486", "Yes", "Enhanced"},
        {WF_CPU486 | WF_CPU386, "486", "No", "Standard"},
        {WF_CPU386 | WF_CPU286 | WF_ENHANCED, "386", "No", "Enhanced"},
        {WF_CPU286 | WF_80x87, "286", "Yes", "Standard"},
        {0, "Other", "No", "Standard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Text(CpuTypeTextFor(c.flags)), c.cpu);
        EXPECT_EQ(Text(CoprocessorTextFor(c.flags)), c.coprocessor);
        EXPECT_EQ(Text(WindowsModeTextFor(c.flags)), c.mode);
    }
}

TEST(SystemInformation, VersionsReadTheirBytesTheirOwnWay) {
    // In 0x0616'0A03 the upper half 0x0616 gives 6 and 0x16 = 22, and the lower half 0x0A03 gives
    // 3 and 0x0A = 10. Minor numbers are plain decimals without padding, so 0x0601 reads "6.1".
    const struct {
        std::uint32_t version;
        const char* dos;
        const char* windows;
    } cases[] = {
        {0x0616'0A03, "6.22", "3.10"},  // DOS: major in the high byte; Windows: in the low
        {0x0500'0003, "5.0", "3.0"},
        {0x0614'0A03, "6.20", "3.10"},
        {0x0601'1501, "6.1", "1.21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(Text(DosVersionTextFor(c.version)), c.dos);
        EXPECT_EQ(Text(WindowsVersionTextFor(c.version)), c.windows);
    }
}

TEST(SystemInformation, KernelAndXServerVersionsTakeTheOldPlaces) {
    const struct {
        const char* release;
        const char* dos;
    } kernels[] = {
        {"6.1.0-18-amd64", "6.1"},
        {"5.10.0", "5.10"},
        {"6.18.44-fc", "6.18"},
        {"unknown", "0.0"},
    };
    for (const auto& k : kernels) {
        SCOPED_TRACE(k.release);
        // Made 32 bits wide before the shift, so the word lands whole in the upper half, where the
        // DOS text is read.
        EXPECT_EQ(Text(DosVersionTextFor(std::uint32_t{KernelVersionWord(k.release)} << 16)),
                  k.dos);
    }
    const struct {
        int vendorRelease;
        const char* windows;
    } servers[] = {
        {12101007, "21.1"},                       // X.Org 21.1.7, which reports itself as 1.21.1.7
        {12201009, "22.1"},                       // Xwayland 22.1.9
        {12399901, "23.99"}, {12004000, "1.20"},  // the last of the old numbering
        {11906000, "1.19"},  {0, "0.0"},         {-5, "0.0"},
    };
    // The decimal digits split as 1 21 01 007. From 21 on, the second and third groups become the
    // version, so 12101007 gives "21.1"; below that the first two do, so 12004000 gives "1.20".
    // Zero and negative numbers give "0.0".
    for (const auto& x : servers) {
        SCOPED_TRACE(x.vendorRelease);
        EXPECT_EQ(Text(WindowsVersionTextFor(XServerVersionWord(x.vendorRelease))), x.windows);
    }
}

TEST(SystemInformation, FreeHeapInThousandsGrouped) {
    // Bytes are rounded to the nearest thousand, not 1024: 499 rounds to zero, which shows no
    // digit at all, and 999'500 rounds up to 1,000 and so gains a separator.
    const struct {
        std::uint64_t bytes;
        const char* separator;
        const char* text;
    } cases[] = {
        {0, ",", "K"},
        {499, ",", "K"},
        {500, ",", "1K"},
        {999'499, ",", "999K"},
        {999'500, ",", "1,000K"},
        {12'345'678, ",", "12,346K"},
        {12'345'678, ".", "12.346K"},
        {16'000'000'000, ",", "16,000,000K"},  // above 32 bits: the real amount
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Text(FreeHeapTextFor(c.bytes, QString::fromLatin1(c.separator))), c.text);
    }
    EXPECT_EQ(Text(PercentageText(85)), "85%");
    EXPECT_EQ(Text(PercentageText(0)), "0%");
}

TEST(SystemInformation, TheRunningMachineAnswers) {
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    const std::uint32_t flags = GetWinFlags();
    EXPECT_NE(flags & WF_ENHANCED, 0u);
#if defined(__x86_64__) || defined(__i386__)
    // Expected of whatever x86 machine runs the test, however new its processor.
    EXPECT_NE(flags & WF_CPU486, 0u);
    EXPECT_NE(flags & WF_80x87, 0u);
    EXPECT_EQ(Text(CpuTypeText()), "486");
#endif
    // "6.1.0-18-amd64" shows as 6.1.
    const std::string release = system.release;
    // The second search starts just past the first dot. In "6.1.0-18-amd64" the dots are at 1 and
    // 3, so the first three characters stay.
    const std::string majorMinor = release.substr(0, release.find('.', release.find('.') + 1));
    EXPECT_EQ(Text(DosVersionText()), majorMinor);

    std::ifstream meminfo("/proc/meminfo");
    std::string label;
    std::uint64_t totalKilobytes = 0;
    meminfo >> label >> totalKilobytes;
    // The total is the upper bound below, so the test stops here if the first line holds something
    // else.
    ASSERT_EQ(label, "MemTotal:");
    const std::uint64_t free = GetFreeSpace(0);
    EXPECT_GT(free, 0u);
    EXPECT_LE(free, totalKilobytes * 1024);

    // The X server's share (GFSR_GDIRESOURCES) is checked where one runs, in the e2e tests.
    for (int which : {GFSR_SYSTEMRESOURCES, GFSR_USERRESOURCES}) {
        SCOPED_TRACE(which);
        const int percent = GetFreeSystemResources(which);
        // Each is a real share: some of it is in use, and this test does not use it all.
        EXPECT_GT(percent, 0);
        EXPECT_LE(percent, 100);
    }
    // The loop above rules out 0 for its two resources, so this answer cannot be mistaken for a
    // share of theirs.
    EXPECT_EQ(GetFreeSystemResources(7), 0);
}

}  // namespace
}  // namespace kestsss
