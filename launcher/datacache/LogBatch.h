#pragma once

#include "platform/Win32.h"

namespace launcher::datacache {

// The debug log lines of a walk over a navigation tree, written in pieces
// instead of one at a time: a walk writes a line or three for every file,
// and writing each line on its own took longer than all the rest of the
// walk. While a batch is open on a thread, the data cache's lines of that
// thread gather in it, in their order, and reach the log whenever a piece
// is full and when the batch closes; a batch opened while another is open
// adds to that one. The lines that tell where the launcher is in its work
// (the banners before a walk and the summaries after it) are written
// outside any batch, as they come.
class LogBatch {
public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;

    // The batch open on this thread, or null.
    static LogBatch* Open();

    void Add(const ce::WString& line);

private:
    void Flush();

    // Whether this batch is the one open on its thread.
    bool m_opened { false };
    ce::WString m_lines;
};

// A line of the data cache's debug log, as NKDbgPrintfW formats it.
template <typename... Args>
void LogLine(LPCWSTR format, const Args&... args)
{
    if (LogBatch* batch = LogBatch::Open())
        batch->Add(ce::FormatW(format, args...));
    else
        NKDbgPrintfW(format, args...);
}

}
