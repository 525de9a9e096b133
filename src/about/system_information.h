// The nine facts of the About box, each as the text it shows. The functions without
// arguments ask the platform at the moment of the call; the ...For forms make the same text
// from values already asked for.
#pragma once

#include <QString>
#include <cstdint>

namespace kestsss {

// "486", "386", "286" or "Other".
QString CpuTypeText();
// The kernel's version where the old desktop had DOS's: "6.1".
QString DosVersionText();
// The X server's release where the old desktop had its own version: "1.21".
QString WindowsVersionText();
// Per cent free, as "85%".
QString FreeGdiText();
QString FreeSystemResourcesText();
QString FreeUserResourcesText();
// Thousands of bytes free, grouped with the system's thousands separator: "12,346K".
QString FreeHeapText();
// "Yes" or "No".
QString CoprocessorText();
// "Enhanced" or "Standard".
QString WindowsModeText();

QString CpuTypeTextFor(std::uint32_t winFlags);
QString CoprocessorTextFor(std::uint32_t winFlags);
QString WindowsModeTextFor(std::uint32_t winFlags);
QString DosVersionTextFor(std::uint32_t version);
QString WindowsVersionTextFor(std::uint32_t version);
QString PercentageText(int percent);
// Bytes divided by 1000 and rounded, halves up; a value under one half shows no digit at
// all, so 499 bytes give "K".
QString FreeHeapTextFor(std::uint64_t freeBytes, const QString& thousandsSeparator);

}  // namespace kestsss
