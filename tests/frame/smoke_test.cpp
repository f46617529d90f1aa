#include <gtest/gtest.h>

#include "plugin.h"

TEST(Smoke, EntryIsLinked) { EXPECT_EQ(ZelmarPlugIn(nullptr, 0, 0, 0), 0); }
