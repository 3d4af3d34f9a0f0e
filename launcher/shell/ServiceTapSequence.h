#pragma once

#include "platform/gdi/GdiTypes.h"

#include <array>

namespace launcher::shell {

// The hidden way out of the launcher: five taps on zones along the screen's
// left border in a set order. Taps elsewhere do not count and do not reset
// a sequence begun; the fifth zone tap decides it. A matched sequence stays
// matched until Reset, so that every further tap asks again.
class ServiceTapSequence {
public:
    static constexpr int kLength = 5;
    using Sequence = std::array<int, kLength>;

    // Left, top, right, bottom in main-window pixels; a point is inside
    // when left <= x < right and top <= y < bottom.
    static constexpr std::array<RECT, kLength> kZones { {
        { 37, 0, 139, 85 },    // top edge, beside the upper left corner
        { 0, 85, 37, 182 },    // left edge, upper part
        { 0, 218, 37, 313 },   // left edge, middle
        { 0, 349, 37, 446 },   // left edge, lower part
        { 37, 447, 139, 480 }, // bottom edge, beside the lower left corner
    } };

    explicit ServiceTapSequence(const Sequence& expected);

    void SetExpected(const Sequence& expected) { m_expected = expected; }

    // Logs a tap at (x, y). True when it was the fifth zone tap of a
    // sequence that did not match; the count starts afresh either way.
    bool Tap(int x, int y);
    bool Matched() const;
    // Back to idle: nothing logged, nothing matched.
    void Reset();

    int Count() const { return m_count; }

private:
    void Decide();

    Sequence m_expected {};
    Sequence m_log {};
    std::array<bool, kLength> m_matched {};
    int m_count { 0 };
};

}
