// A person's hands and eyes on the terminal: pointer input, the open
// message box, and pictures of the screen.

#include "Commands.h"

#include "terminal/TerminalDisplay.h"
#include "terminal/TerminalScreen.h"

#include "platform/core/Clock.h"
#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/MessageBoxPicture.h"
#include "platform/x11/X11Display.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace termctl {

namespace {

// How long an answered box may take to go away.
constexpr auto kBoxCloses = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Takes X and then Y, the order in which the usage text gives them. Tap, press and release share
// it, so all three accept the same range.
POINT TakePoint(Arguments& arguments)
{
    long long x = ParseInteger(arguments.Positional("X"), "X");
    long long y = ParseInteger(arguments.Positional("Y"), "Y");
    arguments.Finish();
    // The limits are those of a signed 16-bit number, and negative points pass. The test runs on
    // the wide values, before the casts to LONG: 40000 is refused here, not narrowed.
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767)
        throw UsageError("X and Y must be screen coordinates");
    return POINT { static_cast<LONG>(x), static_cast<LONG>(y) };
}

// Matches the lower-case names exactly. No result is 0, which RunMessageBox relies on, because it
// uses 0 for "no answer asked for".
int AnswerOf(const std::string& name)
{
    if (name == "ok")
        return IDOK;
    if (name == "yes")
        return IDYES;
    if (name == "no")
        return IDNO;
    if (name == "cancel")
        return IDCANCEL;
    throw UsageError("unknown answer \"" + name + "\" (ok, yes, no or cancel)");
}

// Looks before it checks the deadline, so a wait of 0 still gets one look. Returns null when the
// time runs out, which the caller must test.
HWND WaitForBox(std::chrono::milliseconds wait)
{
    auto until = std::chrono::steady_clock::now() + wait;
    while (true) {
        HWND box = FindWindowW(u"Dialog", nullptr);
        if (box || std::chrono::steady_clock::now() >= until)
            return box;
        std::this_thread::sleep_for(kPollInterval);
    }
}

}

int RunTap(Arguments& arguments)
{
    terminal::TerminalScreen::Tap(TakePoint(arguments));
    return kExitOk;
}

int RunPress(Arguments& arguments)
{
    terminal::TerminalScreen::Press(TakePoint(arguments));
    return kExitOk;
}

int RunRelease(Arguments& arguments)
{
    terminal::TerminalScreen::Release(TakePoint(arguments));
    return kExitOk;
}

int RunMessageBox(Arguments& arguments)
{
    std::optional<std::string> answer_name = arguments.Option("--answer");
    std::optional<std::string> wait_text = arguments.Option("--wait");
    arguments.Finish();
    int answer = answer_name ? AnswerOf(*answer_name) : 0;
    long long wait = wait_text ? ParseInteger(*wait_text, "--wait") : 0;
    if (wait < 0 || wait > 600000)
        throw UsageError("--wait must be milliseconds");
    terminal::TerminalDisplay::Require();

    HWND box = WaitForBox(std::chrono::milliseconds(wait));
    if (!box)
        throw NotFound("no message box is open");
    // The box can close between the search and this call, so an empty description counts as not
    // found.
    auto info = ce::X11Display::Describe(box);
    if (!info)
        throw NotFound("the message box closed meanwhile");
    std::printf("%s\n%s\n", ce::Utf8FromWide(info->title).c_str(), ce::Utf8FromWide(info->box_text).c_str());
    // Pushes the text out now, so that a reader on a pipe has it before the wait below, which can
    // last as long as kBoxCloses.
    std::fflush(stdout);
    if (!answer)
        return kExitOk;

    std::vector<int> offered = ce::MessageBoxPicture::Answers(info->box_type);
    // Asking for "yes" on a box that offers only OK fails here, before anything is posted, so the
    // box stays open. Its text has been printed by then.
    if (std::find(offered.begin(), offered.end(), answer) == offered.end())
        throw Failure("the message box has no \"" + *answer_name + "\" button");
    // A successful post only means that the answer is queued. Proof that the box took it is the
    // window going away, which the loop below waits for.
    if (!PostMessageW(box, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(answer), 0), 0))
        throw NotFound("the message box closed meanwhile");
    auto until = std::chrono::steady_clock::now() + kBoxCloses;
    while (IsWindow(box)) {
        if (std::chrono::steady_clock::now() >= until)
            throw Failure("the message box did not take the answer");
        std::this_thread::sleep_for(kPollInterval);
    }
    return kExitOk;
}

int RunScreenshot(Arguments& arguments)
{
    std::optional<std::string> title = arguments.Option("--title");
    std::string path = arguments.Positional("FILE.png");
    arguments.Finish();
    terminal::TerminalScreen::SaveScreenshot(path, title);
    return kExitOk;
}

}
