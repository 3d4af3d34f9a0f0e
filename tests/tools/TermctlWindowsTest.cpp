// termctl's window, pointer, message box and screenshot commands, on a
// private X server.

#include "PeerProcess.h"
#include "TermctlRun.h"

#include "platform/core/CodePage.h"
#include "platform/window/WindowApi.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using testing_support::PeerLine;
using testing_support::PeerProcess;

class TermctlWindows : public ::testing::Test {
protected:
    testing_support::TempDevice m_device;
};

// Sends one peer window a message by each route termctl offers, then compares the peer's log with
// what was sent. The peer is told to answer -7, so that number in the output shows that its reply
// came back through termctl.
TEST_F(TermctlWindows, PeerAnswersSendsAndLogsWhatTermctlSends)
{
    PeerProcess peer("SDL_ipc", "VXRoad", { "--result", "-7" });
    ASSERT_TRUE(peer.hwnd());
    std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(peer.hwnd()));

    // Class and title are given in other letter case than the peer's, so the search must ignore
    // case.
    TermctlResult found = RunTermctl({ "find", "--class", "sdl_ipc", "--title", "vxroad" });
    EXPECT_EQ(found.exit_code, 0) << found.err;
    EXPECT_EQ(found.out, handle + "\n");

    TermctlResult sent = RunTermctl({ "send", "--hwnd", handle, "WM_USER+300", "107", "0" });
    EXPECT_EQ(sent.exit_code, 0) << sent.err;
    EXPECT_EQ(sent.out, "-7\n");
    EXPECT_EQ(RunTermctl({ "copydata", "--title", "VXRoad", "9991", "--floats", "-80.5,-6" }).out, "-7\n");
    std::string text = "\r\nSD카드를 인식할 수 없습니다.";
    EXPECT_EQ(RunTermctl({ "copydata", "--title", "VXRoad", "9006", "--text", text }).exit_code, 0);
    EXPECT_EQ(RunTermctl({ "copydata", "--title", "VXRoad", "1", "--hex", "00ff10" }).exit_code, 0);
    EXPECT_EQ(RunTermctl({ "post", "--class", "SDL_ipc", "WM_POWER_OFF", "0", "0x10" }).exit_code, 0);
    EXPECT_EQ(RunTermctl({ "broadcast", "WM_USER+300", "106", "0" }).exit_code, 0);
    EXPECT_EQ(RunTermctl({ "broadcast", "--post", "WM_USER+301", "505", "0" }).exit_code, 0);
    // This is the last message sent out, so the log is read only once it has arrived.
    ASSERT_TRUE(peer.WaitForMessage(WM_USER + 301));

    std::vector<std::string> copied;
    bool registered = false;
    bool broadcast = false;
    for (const PeerLine& line : peer.Lines()) {
        // Only the copied-data records have a "bytes" entry, and collecting them in log order
        // checks their order too.
        if (line.count("bytes"))
            copied.push_back(line.at("kind") + ":" + line.at("bytes"));
        // WM_POWER_OFF was given to termctl by name and is recognised in the log by that name, not
        // by a number. Its 0x10 appears as decimal 16.
        if (line.count("name") && line.at("name") == "WM_POWER_OFF" && line.at("lparam") == "16")
            registered = true;
        // WM_USER is 1024, so WM_USER+300 is logged as 1324. The earlier direct send used 107 and
        // the broadcast 106, which tells the two apart.
        if (line.at("msg") == "1324" && line.at("wparam") == "106" && line.at("sent") == "true")
            broadcast = true;
    }
    // termctl receives the text as UTF-8, but the window must get it in the ANSI code page, so the
    // expected bytes go through the same conversion.
    std::string ansi = ce::AnsiFromWide(ce::WideFromUtf8(text));
    std::string ansi_hex;
    // The unsigned type matters: a negative char would be widened to eight hexadecimal digits, and
    // pair has room for two and the null.
    for (unsigned char c : ansi) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        ansi_hex += pair;
    }
    // The floats are little-endian: -80.5 is 0xC2A10000, logged as 0000a1c2, and -6 is 0xC0C00000,
    // logged as 0000c0c0.
    EXPECT_EQ(copied, (std::vector<std::string> { "9991:0000a1c20000c0c0", "9006:" + ansi_hex, "1:00ff10" }));
    EXPECT_TRUE(registered);
    EXPECT_TRUE(broadcast);

    EXPECT_EQ(RunTermctl({ "post", "--title", "VXRoad", "WM_CLOSE", "0", "0" }).exit_code, 0);
    EXPECT_EQ(peer.process().Wait(5000), 0) << "the peer ends on WM_CLOSE";
}

TEST_F(TermctlWindows, PeerEndsOnAPostedDestroyAndRecordsItsCommandLineAndName)
{
    std::string args_log = m_device.Host("args.log").string();
    // What follows "--" is the peer's own command line, which it writes to the log file. The name
    // given with --exe is the one ps must show for its process id.
    PeerProcess peer("DMBPLAYER", "DMBPLAYER", { "--exe", "DMBPlayer.exe", "--args-log", args_log, "--", "TPEG Only" });
    ASSERT_TRUE(peer.hwnd());
    EXPECT_EQ(testing_support::ReadHostFile(args_log).find("\"args\":[\"TPEG Only\"]") != std::string::npos, true)
        << testing_support::ReadHostFile(args_log);
    std::string listed = std::to_string(peer.process().pid()) + " DMBPlayer.exe\n";
    EXPECT_NE(RunTermctl({ "ps" }).out.find(listed), std::string::npos);

    // WM_DESTROY is posted as an ordinary message while the window still exists, and the peer must
    // take it as the order to end.
    EXPECT_TRUE(PostMessageW(peer.hwnd(), WM_DESTROY, 0, 0));
    EXPECT_EQ(peer.process().Wait(5000), 0);
    EXPECT_EQ(RunTermctl({ "ps" }).out.find(listed), std::string::npos) << "the name goes with the process";
}

TEST_F(TermctlWindows, MistakesAndAbsencesEndWithAClearMessageAndACode)
{
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string message;
    };
    // Code 1 means that the window or message box asked for is not there, 2 a wrong command line,
    // and 3 an action that failed. Several entries name a window "A" that does not exist and still
    // expect 2, so the arguments must be checked before the window is looked up. 0x1FFFFFFFF needs
    // 33 bits.
    const Case cases[] = {
        { { "find", "--title", "Nobody" }, 1, "no window titled \"Nobody\"" },
        { { "find" }, 2, "give --class C, --title T or both" },
        { { "post", "WM_CLOSE", "0", "0" }, 2, "name the window" },
        { { "post", "--hwnd", "12345", "WM_CLOSE", "0", "0" }, 1, "no window 12345" },
        { { "send", "--title", "Nobody", "1324", "106", "0" }, 1, "no window titled \"Nobody\"" },
        { { "send", "--hwnd", "1", "--title", "A", "1", "0", "0" }, 2, "not both" },
        { { "post", "--title", "A", "1", "0x1FFFFFFFF", "0" }, 2, "does not fit 32 bits" },
        { { "copydata", "--title", "A", "9991" }, 2, "give exactly one of --floats, --hex and --text" },
        { { "copydata", "--title", "A", "9991", "--hex", "0g" }, 2, "is not a hexadecimal byte" },
        { { "msgbox" }, 1, "no message box is open" },
        { { "msgbox", "--answer", "maybe" }, 2, "unknown answer \"maybe\"" },
        { { "screenshot", "x.png", "--title", "Nobody" }, 1, "no window titled \"Nobody\"" },
        { { "tap", "10" }, 2, "Y is missing" },
        { { "peer", "--title", "X" }, 2, "--class is needed" },
        { { "peer", "--class", "X", "--title", "X", "--picture", "\\nowhere.bmp" }, 3,
            "cannot load the picture \"\\nowhere.bmp\"" },
    };
    for (const Case& c : cases) {
        TermctlResult result = RunTermctl(c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST_F(TermctlWindows, ASendThatGetsNoAnswerSaysSo)
{
    PeerProcess peer("HealthWatch", "HealthWatch");
    ASSERT_TRUE(peer.hwnd());
    // The peer is stopped only after its window exists, so the title is still found and the send
    // itself runs out of time. That gives code 3, not the 1 of an absent window.
    peer.process().Stop();
    TermctlResult result = RunTermctl({ "send", "--title", "HealthWatch", "--timeout", "200", "1324", "0", "0" });
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_NE(result.err.find("did not answer within 200 ms"), std::string::npos) << result.err;
}

TEST_F(TermctlWindows, EveryWindowCommandExplainsItself)
{
    for (const char* command : { "peer", "find", "post", "send", "copydata", "broadcast", "tap", "press", "release",
             "msgbox", "screenshot" }) {
        TermctlResult help = RunTermctl({ command, "--help" });
        EXPECT_EQ(help.exit_code, 0) << command;
        // The match is limited to position 0, so the help must begin with the usage line.
        EXPECT_EQ(help.out.rfind(std::string("usage: termctl ") + command, 0), 0u) << help.out;
    }
}

}
