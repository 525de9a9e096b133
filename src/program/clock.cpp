#include "program/clock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>

namespace kestsss::platform {
namespace {

using namespace std::chrono;

// Local date and time as one count of nanoseconds from 1970-01-01 00:00 of the local
// calendar, so that the set clock can run on across midnight, month and year ends.
using LocalNanoseconds = nanoseconds;

LocalNanoseconds ToNanoseconds(const LocalDateTime& when) {
    const sys_days date = year{when.year} / month{static_cast<unsigned>(when.month)} /
                          day{static_cast<unsigned>(when.day)};
    return date.time_since_epoch() + hours{when.hour} + minutes{when.minute} +
           seconds{when.second} + round<nanoseconds>(duration<double>{when.fraction});
}

LocalDateTime FromNanoseconds(LocalNanoseconds count) {
    const sys_days date = floor<days>(sys_time<nanoseconds>{count});
    const year_month_day ymd{date};
    const hh_mm_ss timeOfDay{count - date.time_since_epoch()};
    LocalDateTime when;
    when.year = static_cast<int>(ymd.year());
    when.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    when.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    when.hour = static_cast<int>(timeOfDay.hours().count());
    when.minute = static_cast<int>(timeOfDay.minutes().count());
    when.second = static_cast<int>(timeOfDay.seconds().count());
    when.fraction = duration<double>{timeOfDay.subseconds()}.count();
    return when;
}

LocalNanoseconds RealLocalNow() {
    const auto now = system_clock::now();
    const std::time_t whole = system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&whole, &local);
    LocalDateTime when;
    when.year = local.tm_year + 1900;
    when.month = local.tm_mon + 1;
    when.day = local.tm_mday;
    when.hour = local.tm_hour;
    when.minute = local.tm_min;
    when.second = local.tm_sec;
    // to_time_t truncates towards the earlier second for times after 1970.
    const auto below = now - system_clock::from_time_t(whole);
    when.fraction = duration<double>{below}.count();
    return ToNanoseconds(when);
}

struct TestClock {
    LocalNanoseconds start;
    steady_clock::time_point setAt;
    bool running = true;
};

std::mutex clockMutex;
std::optional<TestClock> testClock;

LocalNanoseconds LocalNow() {
    std::lock_guard lock(clockMutex);
    if (!testClock)
        return RealLocalNow();
    if (!testClock->running)
        return testClock->start;
    return testClock->start + duration_cast<nanoseconds>(steady_clock::now() - testClock->setAt);
}

// SplitMix64: a bijective finaliser, so mixing never folds two states into one.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t GoldenGamma = 0x9E3779B97F4A7C15ULL;

std::mutex randomMutex;
// A fixed start, so that a program that never calls Randomize sees one known sequence.
std::uint64_t randomState = 0x4B455354535353ULL;

}  // namespace

LocalDateTime Now() {
    return FromNanoseconds(LocalNow());
}

double SecondsSinceMidnight() {
    const LocalDateTime now = Now();
    return now.hour * 3600.0 + now.minute * 60.0 + now.second + now.fraction;
}

void SetClockForTesting(const LocalDateTime& start) {
    std::lock_guard lock(clockMutex);
    testClock = TestClock{ToNanoseconds(start), steady_clock::now()};
}

void FreezeClockForTesting(const LocalDateTime& at) {
    std::lock_guard lock(clockMutex);
    testClock = TestClock{ToNanoseconds(at), steady_clock::now(), false};
}

void ResetClock() {
    std::lock_guard lock(clockMutex);
    testClock.reset();
}

void Randomize() {
    const auto clockBits = static_cast<std::uint64_t>(LocalNow().count());
    std::lock_guard lock(randomMutex);
    // The old state goes into the new one: reading the same clock value twice still moves
    // the sequence on instead of starting it over.
    randomState = Mix(randomState ^ Mix(clockBits));
}

double Rnd() {
    std::uint64_t bits = 0;
    {
        std::lock_guard lock(randomMutex);
        randomState += GoldenGamma;
        bits = Mix(randomState);
    }
    // The top 53 bits fill a double's mantissa exactly, so the result stays below 1.
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

}  // namespace kestsss::platform
