#pragma once

#include <string>

namespace termctl {

// Names this process as a program of the terminal ("VXRoad.exe") while it
// runs: one file a process in ROOT/.device/processes/, holding the CE
// executable name and the process's start time, so that a record left by a
// process that died is told from a live one whose id was reused. Removed
// when the record goes.
class ProcessRecord {
public:
    explicit ProcessRecord(const std::string& executable_name);
    ~ProcessRecord();
    ProcessRecord(const ProcessRecord&) = delete;
    ProcessRecord& operator=(const ProcessRecord&) = delete;

    // The start time of a process as the kernel counts it, or empty.
    static std::string StartTimeOf(long pid);

private:
    std::string m_path;
};

}
