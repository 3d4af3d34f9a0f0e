/*
 * Failed remembers the problem under the mutex but writes the line after releasing it, so a slow
 * log holds up no other caller; Worked forgets it.
 */
#include "platform/devices/ProblemReport.h"

#include "platform/core/DebugLog.h"
#include "platform/core/WideString.h"

namespace ce {

void ProblemReport::Failed(const std::string& problem)
{
    {
        std::lock_guard lock(m_mutex);
        if (problem == m_last)
            return;
        m_last = problem;
    }
    DebugLog::Write(WideFromUtf8("\r\n" + m_device + " " + problem));
}

void ProblemReport::Worked()
{
    std::lock_guard lock(m_mutex);
    m_last.clear();
}

}
