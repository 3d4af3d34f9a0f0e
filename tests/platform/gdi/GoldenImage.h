#pragma once

#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Compares what was drawn with a small PNG kept beside the tests. Each
// channel may differ by `tolerance` (antialiased text and JPEG rounding
// vary a little between library versions). With UPDATE_GOLDEN=1 in the
// environment the picture is written instead, to be looked at and kept.
::testing::AssertionResult MatchesGolden(const ce::Surface& surface, const std::string& golden_path, int tolerance = 0);

// A surface filled with one colour.
ce::Surface Filled(int width, int height, std::uint32_t pixel);

}
