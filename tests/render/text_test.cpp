#include <gtest/gtest.h>

#include "FontSet.h"

// Needs no OpenGL: the program ends before any font is drawn.
TEST(FontSetDeathTest, MissingFontFileEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FontSet set;
            set.init("no-such-font.ttf", 10, 4);
        },
        testing::ExitedWithCode(1), "Failed to open font no-such-font.ttf \n");
}
