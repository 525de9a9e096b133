// A GUI application for logic tests that draw with pixmaps, made on first use and off
// screen, so that tests which need none (and check that nothing reaches standard error)
// run without one.
#pragma once

#include <QGuiApplication>
#include <cstdlib>

namespace kestsss::test {

inline void EnsureGuiApplication() {
    static int argc = 1;
    static char name[] = "unit_tests";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QGuiApplication application(argc, argv);
    }
}

}  // namespace kestsss::test
