// The system information of the old desktop, answered from the running machine at the moment
// of each call.
#pragma once

#include <cstdint>

namespace kestsss::platform {

// Flags of GetWinFlags.
inline constexpr std::uint32_t WF_CPU286 = 0x2;
inline constexpr std::uint32_t WF_CPU386 = 0x4;
inline constexpr std::uint32_t WF_CPU486 = 0x8;
inline constexpr std::uint32_t WF_ENHANCED = 0x20;
inline constexpr std::uint32_t WF_80x87 = 0x400;

// What GetFreeSystemResources measures.
inline constexpr int GFSR_SYSTEMRESOURCES = 0;
inline constexpr int GFSR_GDIRESOURCES = 1;
inline constexpr int GFSR_USERRESOURCES = 2;

// An x86 processor (of any width) reports WF_CPU486 and WF_CPU386, and WF_80x87 when it has
// a floating-point unit; other processors report no processor flag. WF_ENHANCED always.
std::uint32_t GetWinFlags();

// High word: the running kernel's version, major number in its high byte and minor number in
// its low byte (6.1 for Linux 6.1.0). Low word: the X server's own version, major number in
// its low byte and minor number in its high byte (21.1 for X.Org's release 12101007, the
// server 21.1.7); 0 when no X server can be reached.
std::uint32_t GetVersion();

// The memory available to programs now (MemAvailable), in bytes; 0 when unknown. Not cut to
// 32 bits: the machine's real amount is shown. `flags` is accepted and has no effect.
std::uint64_t GetFreeSpace(unsigned flags);

// The free share, 0 to 100 per cent, of one resource: GFSR_SYSTEMRESOURCES the memory
// (MemAvailable of MemTotal), GFSR_GDIRESOURCES the X server's client slots (its clients,
// through the resource extension, against its limit), GFSR_USERRESOURCES the kernel's task slots (the system's threads
// against the smaller of threads-max and pid_max). 0 when the share cannot be measured or
// for any other `which`.
int GetFreeSystemResources(int which);

// The two halves of GetVersion from what the system calls report: a kernel release such as
// "6.1.0-18-amd64" (0 for text without a version) and an X server's vendor release number.
std::uint16_t KernelVersionWord(const char* release);
std::uint16_t XServerVersionWord(int vendorRelease);

}  // namespace kestsss::platform
