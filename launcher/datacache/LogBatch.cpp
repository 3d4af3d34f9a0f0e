#include "datacache/LogBatch.h"

namespace launcher::datacache {

namespace {

// A piece of the log of some 16,000 characters: the lines of about a
// hundred files.
constexpr std::size_t kPieceLength = 16 * 1024;

thread_local LogBatch* t_open_batch = nullptr;

}

LogBatch::LogBatch()
{
    if (t_open_batch)
        return;
    t_open_batch = this;
    m_opened = true;
    m_lines.reserve(kPieceLength + MAX_PATH * 4);
}

LogBatch::~LogBatch()
{
    if (!m_opened)
        return;
    Flush();
    t_open_batch = nullptr;
}

LogBatch* LogBatch::Open()
{
    return t_open_batch;
}

void LogBatch::Add(const ce::WString& line)
{
    m_lines += line;
    if (m_lines.size() >= kPieceLength)
        Flush();
}

void LogBatch::Flush()
{
    if (m_lines.empty())
        return;
    NKDbgPrintfW(u"%s", m_lines);
    m_lines.clear();
}

}
