/*
 * Keeps the last lines of a growing log by remembering the inode and offset it has read up to.
 * Follow reads the added bytes and passes them to Take, which cuts them into lines and holds back
 * the unfinished rest. Lines joins the two and serves Follow to tell whether anything shown has
 * changed.
 */
#include "DebugTail.h"

#include "platform/core/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panel {

namespace {

// A log written for years is not read from its start: only its last part
// can hold the lines shown.
constexpr std::uint64_t kLongestLook = 64 * 1024;

}

DebugTail::DebugTail(std::size_t lines)
    : m_kept(lines)
{
}

bool DebugTail::Follow(const std::string& host_path)
{
    ce::UniqueFd file(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0) {
        bool had = !Lines().empty();
        m_lines.clear();
        m_partial.clear();
        m_offset = 0;
        return had;
    }
    auto size = static_cast<std::uint64_t>(info.st_size);
    // Another inode or a file shorter than the offset means a new log.
    bool anew = info.st_ino != m_inode || size < m_offset;
    if (!anew && size == m_offset)
        return false;
    std::vector<std::string> before = Lines();
    // A look that starts inside a line leaves that line out.
    bool mid_line = false;
    if (anew) {
        m_inode = info.st_ino;
        m_lines.clear();
        m_partial.clear();
        // A file of 100 KB, 102400 bytes, is first read from offset 36864.
        m_offset = size > kLongestLook ? size - kLongestLook : 0;
        mid_line = m_offset > 0;
    } else if (size - m_offset > kLongestLook) {
        m_lines.clear();
        m_partial.clear();
        m_offset = size - kLongestLook;
        mid_line = true;
    }
    std::string text(size - m_offset, '\0');
    ssize_t got = ::pread(file.get(), text.data(), text.size(), static_cast<off_t>(m_offset));
    if (got <= 0)
        return false;
    text.resize(static_cast<std::size_t>(got));
    // Advances by what was really read, so a short read is continued at the next look.
    m_offset += static_cast<std::uint64_t>(got);
    if (mid_line) {
        std::size_t end = text.find('\n');
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    Take(text);
    return Lines() != before;
}

std::vector<std::string> DebugTail::Lines() const
{
    std::vector<std::string> lines(m_lines.begin(), m_lines.end());
    if (m_partial.find_first_not_of(" \t") != std::string::npos) {
        lines.push_back(m_partial);
        // The unfinished line counts towards the limit, so the oldest line gives way to it.
        if (lines.size() > m_kept)
            lines.erase(lines.begin());
    }
    return lines;
}

void DebugTail::Take(const std::string& text)
{
    std::string pending = m_partial + text;
    std::size_t start = 0;
    while (true) {
        // Either character ends a line. The empty piece between CR and LF is blank and is dropped
        // below.
        std::size_t end = pending.find_first_of("\r\n", start);
        if (end == std::string::npos)
            break;
        std::string line = pending.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos) {
            m_lines.push_back(line);
            if (m_lines.size() > m_kept)
                m_lines.pop_front();
        }
        start = end + 1;
    }
    m_partial = pending.substr(start);
}

}
