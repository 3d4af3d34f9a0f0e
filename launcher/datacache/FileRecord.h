#pragma once

#include "platform/Win32.h"

namespace launcher::datacache {

// One file of a navigation data tree: its name relative to the navigation
// data ("VXRoad\Map\SDI\TSdiPart.dat"), size and times, and whether the
// current backup pass found it.
class FileRecord {
public:
    FileRecord(ce::WString name, DWORD size, const SYSTEMTIME& creation, const SYSTEMTIME& lastWrite);

    // True when anything differed; the record then holds the given values.
    // A missing time counts as a difference and is stored as all zeros.
    bool CompareAndUpdate(DWORD size, const SYSTEMTIME* creation, const SYSTEMTIME* lastWrite);

    // Writes the record's log line with `suffix` at its end.
    void Print(ce::WStringView suffix) const;

    const ce::WString& name() const { return m_name; }
    DWORD size() const { return m_size; }
    const SYSTEMTIME& creationTime() const { return m_creation; }
    const SYSTEMTIME& lastWriteTime() const { return m_last_write; }
    DWORD seen() const { return m_seen; }
    void SetSeen(DWORD seen) { m_seen = seen; }

private:
    DWORD m_seen { 0 };
    ce::WString m_name;
    DWORD m_size { 0 };
    SYSTEMTIME m_creation {};
    SYSTEMTIME m_last_write {};
};

}
