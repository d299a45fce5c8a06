// Fingers to pointer ids, as both touch backends number them.
#include <gtest/gtest.h>

#include "engine/platform/FingerIds.h"

// Walks one table of fingers through presses, moves, a lift and a clear. Passing true may hand out
// an id, counting from 1; passing false only looks one up, and gives -1 for an unknown finger.
TEST(FingerIds, EachFingerKeepsItsIdAndALiftedOnesIdIsTakenAgainLowestFirst) {
    eng::FingerIds<long> f;
    EXPECT_EQ(f.id(900, false), -1) << "a move of a finger that never went down";
    EXPECT_EQ(f.id(900, true), 1);
    EXPECT_EQ(f.id(17, true), 2);
    EXPECT_EQ(f.id(5, true), 3);
    EXPECT_EQ(f.id(900, true), 1) << "the same finger again";
    f.lift(900);
    EXPECT_EQ(f.id(900, false), -1);
    EXPECT_EQ(f.id(42, true), 1) << "the lowest free id, not the next";
    EXPECT_EQ(f.id(17, false), 2);
    f.clear();
    EXPECT_EQ(f.id(5, false), -1);
}
