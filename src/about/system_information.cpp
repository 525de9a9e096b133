/*
 * Turns packed platform values into display text in two layers. Each function without arguments
 * makes a fresh platform call and hands the result to a formatter that depends on its arguments
 * alone. One flag word feeds the processor, coprocessor and mode texts, one version word feeds
 * both version texts, and the three resource percentages share a formatter. Nothing is kept here
 * between calls.
 */
#include "about/system_information.h"

#include <QLocale>
#include <array>

#include "system/system_info.h"

namespace kestsss {
namespace {

struct CpuType {
    std::uint32_t flag;
    const char* text;
};

// Looked at in this order, so a machine reporting several shows the highest.
constexpr std::array CpuTypes{
    CpuType{platform::WF_CPU486, "486"},
    CpuType{platform::WF_CPU386, "386"},
    CpuType{platform::WF_CPU286, "286"},
};
constexpr char OtherCpuType[] = "Other";

constexpr std::uint32_t HeapUnit = 1000;
constexpr int DigitsPerGroup = 3;

QString VersionText(unsigned major, unsigned minor) {
    // Neither part is padded, so minor 1 gives "6.1" and minor 10 gives "6.10".
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

std::uint16_t HighWord(std::uint32_t value) {
    return static_cast<std::uint16_t>(value >> 16);
}

std::uint16_t LowWord(std::uint32_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

unsigned HighByte(std::uint16_t word) {
    return static_cast<unsigned>(word >> 8);
}

unsigned LowByte(std::uint16_t word) {
    return static_cast<unsigned>(word & 0xFF);
}

// "##,###": no leading zeros, no digit at all for 0.
QString GroupedDigits(std::uint64_t value, const QString& separator) {
    if (value == 0) {
        return {};
    }
    const QString digits = QString::number(value);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: in "12346"
        // that is at i = 2, giving "12,346". The i > 0 test keeps "123456" from starting with one.
        if (i > 0 && (digits.size() - i) % DigitsPerGroup == 0) {
            grouped += separator;
        }
        grouped += digits[i];
    }
    return grouped;
}

}  // namespace

QString CpuTypeTextFor(std::uint32_t winFlags) {
    for (const CpuType& type : CpuTypes) {
        if ((winFlags & type.flag) != 0) {
            return QString::fromLatin1(type.text);
        }
    }
    // Reached when none of the table's flags is set.
    return QString::fromLatin1(OtherCpuType);
}

QString CoprocessorTextFor(std::uint32_t winFlags) {
    return (winFlags & platform::WF_80x87) != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString WindowsModeTextFor(std::uint32_t winFlags) {
    return (winFlags & platform::WF_ENHANCED) != 0 ? QStringLiteral("Enhanced")
                                                   : QStringLiteral("Standard");
}

QString DosVersionTextFor(std::uint32_t version) {
    // The two halves hold their bytes in opposite orders: here the major number is the high byte,
    // in the low word it is the low byte. So 0x06011501 gives "6.1" here and "1.21" in
    // WindowsVersionTextFor.
    const std::uint16_t dos = HighWord(version);
    return VersionText(HighByte(dos), LowByte(dos));
}

QString WindowsVersionTextFor(std::uint32_t version) {
    const std::uint16_t windows = LowWord(version);
    return VersionText(LowByte(windows), HighByte(windows));
}

QString PercentageText(int percent) {
    return QString::number(percent) + QLatin1Char('%');
}

QString FreeHeapTextFor(std::uint64_t freeBytes, const QString& thousandsSeparator) {
    // Adding half a unit before the integer division rounds it: 12,345,678 + 500 = 12,346,178,
    // which gives 12346.
    const std::uint64_t thousands = (freeBytes + HeapUnit / 2) / HeapUnit;
    return GroupedDigits(thousands, thousandsSeparator) + QLatin1Char('K');
}

QString CpuTypeText() {
    return CpuTypeTextFor(platform::GetWinFlags());
}

QString DosVersionText() {
    return DosVersionTextFor(platform::GetVersion());
}

QString WindowsVersionText() {
    return WindowsVersionTextFor(platform::GetVersion());
}

QString FreeGdiText() {
    return PercentageText(platform::GetFreeSystemResources(platform::GFSR_GDIRESOURCES));
}

QString FreeSystemResourcesText() {
    return PercentageText(platform::GetFreeSystemResources(platform::GFSR_SYSTEMRESOURCES));
}

QString FreeUserResourcesText() {
    return PercentageText(platform::GetFreeSystemResources(platform::GFSR_USERRESOURCES));
}

QString FreeHeapText() {
    return FreeHeapTextFor(platform::GetFreeSpace(0), QLocale::system().groupSeparator());
}

QString CoprocessorText() {
    return CoprocessorTextFor(platform::GetWinFlags());
}

QString WindowsModeText() {
    return WindowsModeTextFor(platform::GetWinFlags());
}

}  // namespace kestsss
