/*
 * Checks how the command line picks the start mode: ArgumentText joins the arguments into one
 * text, and ModeForArguments compares that text as a whole.
 */
#include "app/start.h"

#include <gtest/gtest.h>

namespace kestsss {
namespace {

// Nothing is trimmed or matched in part, so "/s " gives None. Only the empty text, a start without
// arguments, gives Setup without a switch.
TEST(SwitchTable, TheWholeArgumentTextIsComparedExactly) {
    const struct {
        const char* text;
        StartMode mode;
    } cases[] = {
        {"/s", StartMode::Saver},   {"/S", StartMode::Saver}, {"s", StartMode::Saver},
        {"S", StartMode::Saver},    {"-s", StartMode::Saver}, {"-S", StartMode::Saver},
        {"/c", StartMode::Setup},   {"/C", StartMode::Setup}, {"c", StartMode::Setup},
        {"C", StartMode::Setup},    {"-c", StartMode::Setup}, {"-C", StartMode::Setup},
        {"", StartMode::Setup},     {"/x", StartMode::None},  {"/s extra", StartMode::None},
        {"/c /s", StartMode::None}, {" /s", StartMode::None}, {"/s ", StartMode::None},
        {"/p", StartMode::None},    {"/a", StartMode::None},  {"saver", StartMode::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModeForArguments(c.text), c.mode) << '"' << c.text << '"';
    }
}

TEST(SwitchTable, ArgumentsAreJoinedByOneBlank) {
    // These are arrays because argv holds pointers to writable characters, which string literals
    // are not.
    char program[] = "kestsss", first[] = "/c", second[] = "/s", empty[] = "";
    char* none[] = {program};
    char* two[] = {program, first, second};
    char* blank[] = {program, empty};
    EXPECT_EQ(ArgumentText(1, none), "");
    EXPECT_EQ(ArgumentText(3, two), "/c /s");
    EXPECT_EQ(ModeForArguments(ArgumentText(3, two)), StartMode::None);
    // One empty argument gives the same text as none, and so the same mode.
    EXPECT_EQ(ArgumentText(2, blank), "");
}

}  // namespace
}  // namespace kestsss
