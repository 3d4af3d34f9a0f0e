/*
 * Turns taps into zone numbers, logs them in order and compares the log with the expected order
 * once five are in.
 */
#include "shell/ServiceTapSequence.h"

#include <algorithm>

namespace launcher::shell {

ServiceTapSequence::ServiceTapSequence(const Sequence& expected)
    : m_expected(expected)
{
}

bool ServiceTapSequence::Tap(int x, int y)
{
    bool failed = false;
    for (int zone = 0; zone < kLength; ++zone) {
        const RECT& area = kZones[zone];
        if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
            continue;
        // No two zones overlap, so a tap logs one entry at most, and the return to 0 at five keeps
        // the index inside m_log.
        m_log[m_count++] = zone;
        if (m_count == kLength) {
            Decide();
            failed = !Matched();
            m_count = 0;
            m_log.fill(0);
        }
    }
    return failed;
}

void ServiceTapSequence::Decide()
{
    // Position by position; the first difference clears every flag.
    for (int position = 0; position < kLength; ++position) {
        // Expected 0 1 2 3 4 and logged 0 1 3 2 4: positions 0 and 1 are set, then position 2
        // clears them.
        if (m_log[position] != m_expected[position]) {
            m_matched.fill(false);
            return;
        }
        m_matched[position] = true;
    }
}

bool ServiceTapSequence::Matched() const
{
    return std::all_of(m_matched.begin(), m_matched.end(), [](bool matched) { return matched; });
}

void ServiceTapSequence::Reset()
{
    m_matched.fill(false);
    m_log.fill(0);
    m_count = 0;
}

}
