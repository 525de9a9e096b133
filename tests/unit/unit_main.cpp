#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // The program sets its own test environment: CTest's ENVIRONMENT property cannot carry
    // two variables through gtest_discover_tests, whose properties are a list split at ";".
    // No display is needed, and sound plays to SDL's dummy device; a variable already set
    // wins, so a run by hand may choose another driver.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
