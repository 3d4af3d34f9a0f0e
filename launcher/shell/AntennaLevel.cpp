#include "shell/AntennaLevel.h"

#include <algorithm>
#include <array>

namespace launcher::shell {

namespace {

// The level of a strength above each bound, strongest first.
struct StrengthStep {
    float above_dbm;
    int level;
};
constexpr std::array<StrengthStep, 6> kStrengthSteps { {
    { -88.0f, 6 },
    { -92.0f, 5 },
    { -97.0f, 4 },
    { -102.0f, 3 },
    { -109.0f, 2 },
    { -120.0f, 1 },
} };

constexpr int kHighestLevel = 6;

int StrengthLevel(float signalDbm)
{
    // No measurement reads as no signal.
    if (signalDbm == 0.0f)
        return 0;
    // A value that is not a number is above no bound.
    for (const StrengthStep& step : kStrengthSteps) {
        if (signalDbm > step.above_dbm)
            return step.level;
    }
    return 0;
}

// Only the whole values the modem reports get the small penalties: a value
// between them (-11.5, -14.5) gets none.
int EcIoPenalty(float ecIoDb)
{
    if (ecIoDb == -11.0f || ecIoDb == -12.0f)
        return 1;
    if (ecIoDb == -13.0f || ecIoDb == -14.0f)
        return 2;
    if (ecIoDb <= -15.0f)
        return 3;
    return 0;
}

}

int AntennaLevel(float signalDbm, float ecIoDb)
{
    return std::clamp(StrengthLevel(signalDbm) - EcIoPenalty(ecIoDb), 0, kHighestLevel);
}

}
