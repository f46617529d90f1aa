/*
 * Links the plug-in's entry into a test and checks its answer.
 */
#include <gtest/gtest.h>

#include "plugin.h"

TEST(Smoke, EntryIsLinked) { EXPECT_EQ(ZelmarPlugIn(0, nullptr, 0, 0), -1); }
