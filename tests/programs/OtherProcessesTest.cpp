// The controller and the other programs of the terminal as separate
// processes on one X server: what each program receives, as it sees it.

#include "PeerProcess.h"
#include "ProgramsFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/x11/X11Display.h"

#include <chrono>

namespace {

using namespace launcher;
using testing_support::PeerLine;
using testing_support::PeerProcess;
using testing_support::ProgramsTest;
using testing_support::PumpUntil;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The bytes are read as unsigned, because a code-page byte of 0x80 or more could be negative
    // as plain char and index outside the digits. The byte 0x0d gives "0d".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The messages a program got from outside, in the order it got them.
std::vector<PeerLine> FromOutside(const PeerProcess& peer, std::initializer_list<UINT> messages)
{
    std::vector<PeerLine> lines;
    for (const PeerLine& line : peer.Lines()) {
        bool wanted = false;
        // A peer reports its fields as text, so the message number is compared in its decimal
        // form.
        for (UINT message : messages)
            wanted = wanted || line.at("msg") == std::to_string(message);
        if (wanted && line.at("outside") == "true")
            lines.push_back(line);
    }
    return lines;
}

// Gives the delivery, message and both parameters in one string. WM_USER + 50 posted with 7 and -3
// becomes "posted 1074/7/-3", since WM_USER is 1024.
std::string Summary(const PeerLine& line)
{
    return (line.at("sent") == "true" ? "sent " : "posted ") + line.at("msg") + "/" + line.at("wparam") + "/"
        + line.at("lparam");
}

std::vector<std::string> Summaries(const std::vector<PeerLine>& lines)
{
    std::vector<std::string> summaries;
    for (const PeerLine& line : lines)
        summaries.push_back(Summary(line));
    return summaries;
}

bool Visible(HWND hwnd)
{
    // Asks the display, because the window may belong to another process. A window it can't
    // describe counts as not visible.
    auto info = ce::X11Display::Describe(hwnd);
    return info && info->visible;
}

// Lets late deliveries arrive, so that "exactly" means exactly.
void Settle()
{
    testing_support::PumpFor(std::chrono::milliseconds(300));
}

// The controller and the launcher's window live in this process, while each PeerProcess is a
// program of its own whose messages are known only from the lines it reports.
class OtherProcesses : public ProgramsTest {
protected:
    // With a display a message box waits for a person; here it is answered.
    OtherProcesses() { ce::MessageBoxPolicy::SetAnswer(IDOK); }
};

TEST_F(OtherProcesses, TheCallProgramGetsTheErrorTextAsOneRecordOfCodePageBytesAndTheLauncherWaits)
{
    PeerProcess call_program("QuilmetMain", "Quilmet");
    ASSERT_TRUE(call_program.hwnd());
    const std::string text = Ansi("\r\nSD카드를 인식할 수 없습니다.");

    EXPECT_EQ(Controller().ShowError(text.c_str()), 1);
    // The record has already arrived when ShowError returns. The pause is there to catch a second
    // one.
    Settle();

    auto records = FromOutside(call_program, { WM_COPYDATA });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("sent"), "true");
    EXPECT_EQ(records[0].at("wparam"), "0");
    EXPECT_EQ(records[0].at("kind"), std::to_string(COPYDATA_ERROR_TEXT));
    EXPECT_EQ(records[0].at("bytes"), Hex(text));
    // Each byte is written as two hex digits, so 30 bytes give 60 characters.
    EXPECT_EQ(records[0].at("bytes").size(), 60u) << "30 bytes, no terminator";
    EXPECT_TRUE(m_programs.Log({ WM_SCREEN_STATE }).empty()) << "no popup";
    EXPECT_FALSE(Visible(m_main));
}

TEST_F(OtherProcesses, LauncherItemsReachTheirProgramsAsPostsOfExactlyTheirMessage)
{
    LoadItems({
        { "kaTrip", "excute", "\\ResidentFlash\\VXRoad\\VXRoad.exe", "VXRoad", WM_USER + 50, 7, -3, "" },
        { "sms", "message", "", "TextInbox", WM_USER + 53, 5, 6, "" },
    });
    // Starts hidden, so its being visible later proves that the controller can show a window of
    // another process.
    PeerProcess navigation("SDL_ipc", "VXRoad", { "--hidden" });
    PeerProcess inbox("TextInbox", "TextInbox");
    ASSERT_TRUE(navigation.hwnd() && inbox.hwnd());

    Controller().RunItem(0);
    Controller().RunItem(1);
    // Posts cross process borders and arrive at some later time, so the test waits for each before
    // it compares the whole list.
    ASSERT_TRUE(navigation.WaitForMessage(WM_USER + 50));
    ASSERT_TRUE(inbox.WaitForMessage(WM_USER + 53));
    EXPECT_TRUE(PumpUntil([&] { return Visible(navigation.hwnd()); })) << "brought forward and shown";
    Settle();

    EXPECT_EQ(Summaries(FromOutside(navigation, { WM_USER + 50 })), std::vector<std::string> { "posted 1074/7/-3" });
    EXPECT_EQ(Summaries(FromOutside(inbox, { WM_USER + 53 })), std::vector<std::string> { "posted 1077/5/6" });
}

TEST_F(OtherProcesses, TheMuteToggleTellsTheDmbPlayerItsVolumeBeforeTheNotification)
{
    LoadItems({});
    Settings().SetVolume(4);
    PeerProcess dmb("DMBPLAYER", "DMBPLAYER");
    PeerProcess navigation("SDL_ipc", "VXRoad");
    PeerProcess setup("SETUP", "SETUP");
    ASSERT_TRUE(dmb.hwnd() && navigation.hwnd() && setup.hwnd());

    Controller().RunItem(ITEM_CMD_MUTE_TOGGLE);
    // The notice is the last message each program gets, so once it has arrived the DMB player's
    // earlier command is there too.
    for (const PeerProcess* peer : { &dmb, &navigation, &setup })
        ASSERT_TRUE(peer->WaitForMessage(WM_LAUNCHER_NOTIFY));
    Settle();

    // Written as plain numbers and not with the constants, so changing the value of a message or
    // command that separate programs agree on fails here. The final 0 is the muted volume.
    const std::vector<std::string> dmb_expected = { "posted 1324/401/0", "posted 1325/803/0" };
    EXPECT_EQ(Summaries(FromOutside(dmb, { WM_LAUNCHER_COMMAND, WM_LAUNCHER_NOTIFY })), dmb_expected);
    for (const PeerProcess* peer : { &navigation, &setup }) {
        EXPECT_EQ(Summaries(FromOutside(*peer, { WM_LAUNCHER_COMMAND, WM_LAUNCHER_NOTIFY })),
            std::vector<std::string> { "posted 1325/803/0" });
    }
}

TEST_F(OtherProcesses, LeavingToTheDesktopEndsTheSiblingsAndShowsTheTaskBar)
{
    // The names match in different ways: LinkAgent is only a title here, and TextInbox only a
    // class. The siblings have to be reached by either.
    PeerProcess checker("HealthWatch", "Checker");
    PeerProcess modem("ModemWindow", "LinkAgent");
    PeerProcess meter("TariffBox", "TariffBox");
    PeerProcess call_program("QuilmetMain", "Quilmet");
    PeerProcess inbox("TextInbox", "SMS");
    PeerProcess task_bar("HHTaskBar", "", { "--hidden" });
    // Every window must exist before the command runs, because a sibling that can't be found is
    // not told anything.
    ASSERT_TRUE(
        checker.hwnd() && modem.hwnd() && meter.hwnd() && call_program.hwnd() && inbox.hwnd() && task_bar.hwnd());

    Controller().RunItem(ITEM_CMD_LEAVE_TO_DESKTOP);

    // These three get WM_DESTROY and must really exit. Wait gives a negative value while the
    // process is still running, so the test keeps asking until it ends.
    for (PeerProcess* ending : { &checker, &call_program, &inbox }) {
        ASSERT_TRUE(ending->WaitForMessage(WM_DESTROY));
        EXPECT_TRUE(PumpUntil([&] { return ending->process().Wait(0) >= 0; })) << "the program ends";
    }
    for (PeerProcess* told : { &modem, &meter })
        ASSERT_TRUE(told->WaitForMessage(WM_PROGRAM_QUIT));
    EXPECT_TRUE(PumpUntil([&] { return Visible(task_bar.hwnd()); }));
    Settle();
    // For these two only the quit request is checked, not that they exit. They must not get
    // WM_DESTROY in addition.
    for (PeerProcess* told : { &modem, &meter }) {
        EXPECT_EQ(Summaries(FromOutside(*told, { WM_DESTROY, WM_PROGRAM_QUIT })),
            std::vector<std::string> { "posted 2119/0/0" });
    }
    EXPECT_EQ(
        Summaries(FromOutside(checker, { WM_DESTROY, WM_PROGRAM_QUIT })), std::vector<std::string> { "posted 2/0/0" });
}

}
