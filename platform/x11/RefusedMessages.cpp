/*
 * Keeps a count and a time for each reason and turns refusals into rate-limited debug lines, all
 * within one call of `Refuse`.
 */
#include "platform/x11/RefusedMessages.h"

#include "platform/core/DebugLog.h"
#include "platform/core/WideString.h"

namespace ce {

namespace {

constexpr std::chrono::seconds kLinePeriod { 1 };

}

void RefusedMessages::Refuse(const std::string& reason, const std::function<std::string()>& detail)
{
    auto now = std::chrono::steady_clock::now();
    auto [it, first] = m_reasons.try_emplace(reason);
    Reason& counts = it->second;
    // With refusals at 0, 0.3 and 1.2 seconds, the second is only counted and the third writes
    // "and 1 more".
    if (!first && now - counts.last_line < kLinePeriod) {
        ++counts.unreported;
        return;
    }
    std::string line = "\r\n[display] refused from another program: " + reason + " (" + detail() + ")";
    if (counts.unreported)
        line += ", and " + std::to_string(counts.unreported) + " more since the last report";
    DebugLog::Write(WideFromUtf8(line));
    counts.last_line = now;
    counts.unreported = 0;
}

}
