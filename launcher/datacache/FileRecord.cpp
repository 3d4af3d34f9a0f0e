#include "datacache/FileRecord.h"

#include "datacache/LogBatch.h"

#include <cstring>

namespace launcher::datacache {

namespace {

constexpr DWORD kSizeDiffers = 0x1;
constexpr DWORD kCreationDiffers = 0x2;
constexpr DWORD kLastWriteDiffers = 0x4;

// Times are compared as whole records: a difference in the day of the week
// or in the milliseconds counts.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // A byte comparison works here because SYSTEMTIME is eight WORDs with no padding between them.
    return std::memcmp(&a, &b, sizeof(SYSTEMTIME)) == 0;
}

}

FileRecord::FileRecord(ce::WString name, DWORD size, const SYSTEMTIME& creation, const SYSTEMTIME& lastWrite)
    : m_name(std::move(name))
    , m_size(size)
    , m_creation(creation)
    , m_last_write(lastWrite)
{
}

bool FileRecord::CompareAndUpdate(DWORD size, const SYSTEMTIME* creation, const SYSTEMTIME* lastWrite)
{
    DWORD flag = 0;
    if (size != m_size)
        flag |= kSizeDiffers;
    if (!creation || !SameTime(*creation, m_creation))
        flag |= kCreationDiffers;
    if (!lastWrite || !SameTime(*lastWrite, m_last_write))
        flag |= kLastWriteDiffers;
    LogLine(u"Compare Result FN[%s] CompareFlag[%x]", m_name, flag);
    if (flag == 0)
        return false;
    m_size = size;
    m_creation = creation ? *creation : SYSTEMTIME {};
    m_last_write = lastWrite ? *lastWrite : SYSTEMTIME {};
    Print(u" <<- Updated");
    return true;
}

void FileRecord::Print(ce::WStringView suffix) const
{
    LogLine(u"\r\n%s (%d)\r\n\t CD[%04d%02d%02d %02d%02d%02d], LWD[%04d%02d%02d %02d%02d%02d] %s", m_name, m_size,
        m_creation.wYear, m_creation.wMonth, m_creation.wDay, m_creation.wHour, m_creation.wMinute, m_creation.wSecond,
        m_last_write.wYear, m_last_write.wMonth, m_last_write.wDay, m_last_write.wHour, m_last_write.wMinute,
        m_last_write.wSecond, suffix);
}

}
