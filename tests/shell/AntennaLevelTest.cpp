/*
 * Checks how a signal strength in dBm and an Ec/Io value in dB become an antenna level from 0 to
 * 6.
 */
#include "shell/AntennaLevel.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using launcher::shell::AntennaLevel;

TEST(AntennaLevel, StrengthGivesTheLevelAndWholeEcIoValuesTakeStepsOff)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float dbm;
        float ecio;
        int level;
    };
    // At -60 dBm the strength alone gives 6; an Ec/Io of -13 takes 2 off and leaves 4, and from
    // -15 down 3 come off. NaN compares false with everything, so it reaches no level as a
    // strength and costs none as an Ec/Io.
    const Case cases[] = {
        { -87.5f, -10.0f, 6 },
        { -88.0f, -10.0f, 5 },
        { -88.5f, -11.0f, 4 },
        { -92.0f, 0.0f, 4 },
        { -97.0f, 0.0f, 3 },
        { -102.0f, 0.0f, 2 },
        { -109.0f, 0.0f, 1 },
        { -119.9f, 0.0f, 1 },
        { -120.0f, 0.0f, 0 },
        { -150.0f, 0.0f, 0 },
        // No measurement.
        { 0.0f, -5.0f, 0 },
        { -60.0f, -12.0f, 5 },
        { -60.0f, -13.0f, 4 },
        { -60.0f, -14.0f, 4 },
        { -60.0f, -15.0f, 3 },
        { -60.0f, -40.0f, 3 },
        // Between the whole values: no penalty.
        { -60.0f, -11.5f, 6 },
        { -60.0f, -14.5f, 6 },
        // Never below 0.
        { -115.0f, -15.0f, 0 },
        { kNaN, -5.0f, 0 },
        { -60.0f, kNaN, 6 },
        { std::numeric_limits<float>::infinity(), 0.0f, 6 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AntennaLevel(c.dbm, c.ecio), c.level) << c.dbm << " dBm, " << c.ecio << " dB";
}

}
