/*
 * Copies the list of running programs once and hands it out entry by entry through a kernel
 * handle. Programs that start or end later do not change an open snapshot. Both read calls share
 * one cursor inside the snapshot object, so two walkers of the same handle take entries from each
 * other.
 */
#include "platform/process/Toolhelp.h"

#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"
#include "platform/process/ProcessList.h"

#include <algorithm>

namespace ce {

namespace {

class ProcessSnapshot : public KernelObject {
public:
    explicit ProcessSnapshot(std::vector<ProcessList::Entry> entries)
        : m_entries(std::move(entries))
    {
    }

    BOOL Read(LPPROCESSENTRY32W out, bool first)
    {
        if (!out)
            return FailWith(ERROR_INVALID_PARAMETER);
        if (out->dwSize < sizeof(PROCESSENTRY32W))
            return FailWith(ERROR_BAD_LENGTH);
        std::lock_guard lock(m_mutex);
        // A first call rewinds, so one handle can be walked again; a next call on a fresh snapshot
        // also starts at entry 0.
        if (first)
            m_next = 0;
        if (m_next >= m_entries.size())
            return FailWith(ERROR_NO_MORE_FILES);
        const ProcessList::Entry& entry = m_entries[m_next++];
        // The caller's dwSize outlives the clearing of the record, so the same record passes the
        // size check in the following call.
        DWORD size = out->dwSize;
        *out = PROCESSENTRY32W {};
        out->dwSize = size;
        out->th32ProcessID = entry.id;
        out->cntThreads = entry.threads;
        out->th32ParentProcessID = entry.parent_id;
        // One place is kept for the terminator: a longer name is cut to MAX_PATH - 1 characters.
        std::size_t length = std::min<std::size_t>(entry.exe_name.size(), MAX_PATH - 1);
        entry.exe_name.copy(out->szExeFile, length);
        out->szExeFile[length] = u'\0';
        return TRUE;
    }

private:
    std::mutex m_mutex;
    std::vector<ProcessList::Entry> m_entries;
    std::size_t m_next { 0 };
};

BOOL ReadEntry(HANDLE snapshot, LPPROCESSENTRY32W entry, bool first)
{
    auto object = HandleTable::Instance().Get<ProcessSnapshot>(snapshot);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE);
    return object->Read(entry, first);
}

}

}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD)
{
    std::vector<ce::ProcessList::Entry> entries;
    if (flags & TH32CS_SNAPPROCESS)
        entries = ce::ProcessList::Running();
    return ce::HandleTable::Instance().Add(std::make_shared<ce::ProcessSnapshot>(std::move(entries)));
}

BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry)
{
    return ce::ReadEntry(snapshot, entry, true);
}

BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry)
{
    return ce::ReadEntry(snapshot, entry, false);
}

BOOL CloseToolhelp32Snapshot(HANDLE snapshot)
{
    // The type is checked before closing: a thread's handle fails here and stays open.
    if (!ce::HandleTable::Instance().Get<ce::ProcessSnapshot>(snapshot))
        return ce::FailWith(ERROR_INVALID_HANDLE);
    return CloseHandle(snapshot);
}
