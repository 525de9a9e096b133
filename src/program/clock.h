// Time of day, date and random numbers, all through one clock that tests can set.
#pragma once

namespace kestsss::platform {

struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    double fraction = 0.0;  // of the current second, 0 to below 1
};

// The current local date and time.
LocalDateTime Now();

// Seconds since midnight with fractions, as the desktop's timer function gives them.
double SecondsSinceMidnight();

// From now on the clock reads `start` and runs on in real time from there. For tests.
void SetClockForTesting(const LocalDateTime& start);
// From now on the clock reads `at` and stands still. For tests.
void FreezeClockForTesting(const LocalDateTime& at);
// Back to the real clock.
void ResetClock();

// Mixes the clock into the random-number generator, as the desktop's Randomize does: the
// sequence moves on from where it was, so seeding twice within one clock tick still gives
// new numbers.
void Randomize();

// A uniform random fraction in [0, 1).
double Rnd();

}  // namespace kestsss::platform
