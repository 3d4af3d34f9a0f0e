#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace panel {

// The last lines of the terminal's debug output (ROOT/.device/debug.log),
// read as the file grows: each look reads only what was added since the
// one before, and starts again when the file was made anew.
class DebugTail {
public:
    explicit DebugTail(std::size_t lines);

    // True when the last lines changed.
    bool Follow(const std::string& host_path);
    // Oldest first; blank lines are left out. The terminal's lines begin
    // with their line break, so the text after the last break is a line
    // of its own too.
    std::vector<std::string> Lines() const;

private:
    void Take(const std::string& text);

    std::size_t m_kept;
    std::uint64_t m_offset { 0 };
    std::uint64_t m_inode { 0 };
    // What was read of a line that has no end yet.
    std::string m_partial;
    std::deque<std::string> m_lines;
};

}
