#pragma once

#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"

#include <sys/types.h>
#include <vector>

namespace ce {

// The terminal's processes by their CE executable name ("VXRoad.exe"), for
// the toolhelp snapshot. Each running program of the device root has one
// record in ROOT/.device/processes/, named by its host id and the start time
// the kernel gave it: a record whose process ended, or whose id now belongs
// to another process, is not listed, and is removed when seen.
class ProcessList {
public:
    struct Entry {
        DWORD id { 0 };
        DWORD parent_id { 0 };
        DWORD threads { 0 };
        WString exe_name;
    };

    // Records `pid` under `exe_name`; a second record of one process
    // replaces the first. False when there is no device root or the record
    // cannot be written.
    static bool Add(pid_t pid, WStringView exe_name);
    // Removes the record of `pid` while that process is still a zombie (its
    // id cannot have been reused yet).
    static void Remove(pid_t pid);

    // The processes of this device root that run now, oldest first.
    static std::vector<Entry> Running();

    // "VXRoad.exe" of "\ResidentFlash\VXRoad\VXRoad.exe".
    static WString BareName(WStringView ce_path);
};

// The calling program named in the process list while the object lives,
// under the CE name of its own executable unless it is given one.
class ProcessRegistration {
public:
    ProcessRegistration();
    explicit ProcessRegistration(WStringView exe_name);
    ~ProcessRegistration();
    ProcessRegistration(const ProcessRegistration&) = delete;
    ProcessRegistration& operator=(const ProcessRegistration&) = delete;

    bool registered() const { return m_registered; }

private:
    bool m_registered { false };
};

}
