#pragma once
// ExpectNear: vectors compared component by component, each within a tolerance; `what` says which
// comparison of a table failed.

#include <gtest/gtest.h>

#include <string>

#include "engine/math.h"

namespace pinwood_test {

inline void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = 1e-4f,
                       const std::string& what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " (x)";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " (y)";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " (z)";
}

inline void ExpectNear(engine::Vec2 actual, engine::Vec2 expected, float tolerance = 1e-4f,
                       const std::string& what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " (x)";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " (y)";
}

}  // namespace pinwood_test
