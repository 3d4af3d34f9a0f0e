// The last lines of the terminal's debug output, followed as the file
// grows.

#include "DebugTail.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using panel::DebugTail;

class FollowedLog : public ::testing::Test {
protected:
    void Append(const std::string& text) const
    {
        std::ofstream(m_path, std::ios::app | std::ios::binary) << text;
    }
    void Replace(const std::string& text) const
    {
        std::filesystem::remove(m_path);
        std::ofstream(m_path, std::ios::binary) << text;
    }

    testing_support::TempFolder m_folder;
    std::string m_path { m_folder.Host("debug.log").string() };
    DebugTail m_tail { 3 };
};

TEST_F(FollowedLog, KeepsTheLastLinesAsTheLogGrows)
{
    using Lines = std::vector<std::string>;
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changed;
        Lines lines;
    };
    const Step steps[] = {
        { "no log yet", [] {}, false, {} },
        { "the terminal's lines begin with their break", [&] { Append("\r\nfirst\r\n\r\nsecond"); }, true,
            { "first", "second" } },
        { "a line written in two pieces is one line", [&] { Append(" half"); }, true, { "first", "second half" } },
        { "only the last lines are kept", [&] { Append("\r\nthird\r\nfourth"); }, true,
            { "second half", "third", "fourth" } },
        { "nothing written, nothing changed", [] {}, false, { "second half", "third", "fourth" } },
        { "blank lines are left out", [&] { Append("\r\n  \r\n\t\r\n"); }, false, { "second half", "third", "fourth" } },
        { "a log made anew is read from its start", [&] { Replace("\r\nafter the restart"); }, true,
            { "after the restart" } },
        { "a log gone shows nothing", [&] { std::filesystem::remove(m_path); }, true, {} },
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(m_tail.Follow(m_path), step.changed) << step.what;
        EXPECT_EQ(m_tail.Lines(), step.lines) << step.what;
    }
}

TEST_F(FollowedLog, ALongLogIsReadFromNearItsEndOnly)
{
    std::string log;
    for (int line = 0; line < 20000; ++line)
        log += "\r\nline " + std::to_string(line) + " of a long run";
    Replace(log);
    ASSERT_TRUE(m_tail.Follow(m_path));
    EXPECT_EQ(m_tail.Lines(),
        (std::vector<std::string> { "line 19997 of a long run", "line 19998 of a long run", "line 19999 of a long run" }));
}

}
