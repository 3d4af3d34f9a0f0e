// termctl peer: plays another program of the terminal. Its window carries
// the program's class and title, and every message it receives is written
// down as one JSON line.

#include "Commands.h"
#include "WindowTargets.h"

#include "terminal/TerminalDisplay.h"

#include "platform/core/Clock.h"
#include "platform/core/WideString.h"
#include "platform/picture/Image.h"
#include "platform/process/ProcessList.h"
#include "platform/window/ForeignMessages.h"
#include "platform/window/MessageSource.h"
#include "platform/window/WindowApi.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace termctl {

namespace {

// Where the JSON lines go: a file of its own when a path is given, else the standard output. Only
// a file opened here is closed again.
class LogFile {
public:
    LogFile(const std::optional<std::string>& path, const char* mode)
        : m_file(path ? std::fopen(path->c_str(), mode) : stdout)
    {
        // Only a failed fopen gets here, so path holds a value and may be read for the message.
        if (!m_file)
            throw Failure("cannot open \"" + *path + "\" for writing");
        m_owned = path.has_value();
    }
    ~LogFile()
    {
        if (m_owned)
            std::fclose(m_file);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // One whole line at a time, at once: readers follow the file as it grows.
    void WriteLine(const std::string& line)
    {
        // Text and line end go out in one call and are flushed, so the line is already written
        // when PeerProc ends the process with _exit or hangs.
        std::fputs((line + "\n").c_str(), m_file);
        std::fflush(m_file);
    }

private:
    FILE* m_file { nullptr };
    bool m_owned { false };
};

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, because a signed char would make the bytes of UTF-8 letters negative and send them
    // into the control character branch.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// How the window is to behave, filled by RunPeer from the options and read by PeerProc through the
// window's GWL_USERDATA. An empty optional equals no message, so a behaviour that was not asked
// for never sets in.
struct Peer {
    LogFile* log { nullptr };
    std::optional<LRESULT> result;
    // A program that stops answering, or ends, once this message comes.
    std::optional<UINT> hang_on;
    std::optional<UINT> die_on;
    // A program that takes its time over this message, every time it comes.
    std::optional<UINT> slow_on;
    DWORD slow_for { 0 };
    // A message of the program's own that ends it, as WM_CLOSE does.
    std::optional<UINT> quit_message;
    // What the window shows instead of its title, when given.
    ce::Image picture;
    // The answer to a send from another program.
    LRESULT AnswerFor(UINT message) const { return result.value_or(message == WM_COPYDATA ? TRUE : 0); }

    // Writes one message as a JSON object. log must be set before this is called; it is not
    // checked here.
    void Record(UINT message, WPARAM wParam, LPARAM lParam, bool outside) const
    {
        // This speaks of the message being handled now, so it has to be asked inside the window
        // procedure. A notify message counts as sent too: both "sent" and "notify" are true for
        // it.
        DWORD how = InSendMessageEx(nullptr);
        std::ostringstream line;
        line << "{\"time\":" << GetTickCount() << ",\"msg\":" << message;
        WCHAR name[256];
        if (ce::RegisteredMessageName(message, name, 256))
            line << ",\"name\":" << JsonString(ce::Utf8FromWide(name));
        // Both are cut to 32 bits, wparam unsigned and lparam signed: -1 is written as 4294967295
        // in the first and as -1 in the second.
        line << ",\"wparam\":" << static_cast<DWORD>(wParam) << ",\"lparam\":" << static_cast<std::int32_t>(lParam)
             << ",\"sent\":" << ((how & (ISMEX_SEND | ISMEX_NOTIFY)) ? "true" : "false")
             << ",\"notify\":" << ((how & ISMEX_NOTIFY) ? "true" : "false")
             << ",\"outside\":" << (outside ? "true" : "false");
        if (message == WM_COPYDATA && lParam) {
            // The layer hands over its own copy of the record.
            const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // A record without data gives empty "bytes", whatever size it states.
            line << ",\"copydata\":{\"kind\":" << static_cast<DWORD>(record->dwData) << ",\"bytes\":\""
                 << HexText(static_cast<const BYTE*>(record->lpData), record->lpData ? record->cbData : 0) << "\"}";
        }
        line << "}";
        log->WriteLine(line.str());
    }
};

// Draws the picture if one was loaded, else the window's title in the middle. Both ways out call
// EndPaint, which BeginPaint needs as its partner. peer may be null, and then the title is drawn.
void Paint(HWND hwnd, const Peer* peer)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT client {};
    GetClientRect(hwnd, &client);
    if (peer && peer->picture.IsValid()) {
        peer->picture.Draw(hdc, client);
        EndPaint(hwnd, &paint);
        return;
    }
    WCHAR title[256];
    int length = GetWindowTextW(hwnd, title, 256);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0xE0, 0xE6, 0xEE));
    // DT_NOPREFIX shows an "&" in the title as it is, instead of underlining the letter after it.
    DrawTextW(hdc, title, length, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    EndPaint(hwnd, &paint);
}

// Records the message first, then lets the program die, hang, dawdle or quit over it, and only
// then handles it. The log therefore also holds the message that ended or stopped the program.
LRESULT PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* peer = reinterpret_cast<const Peer*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    // Where the message enters the program: what came from outside carries
    // no pointers.
    bool outside = ce::MessageSourceOf(hwnd, message, wParam, lParam) == ce::MessageSource::OtherProcess;
    // Null for messages that come while CreateWindowExW still runs, and again once RunPeer has
    // cleared the pointer: those are handled but not recorded.
    if (peer) {
        peer->Record(message, wParam, lParam, outside);
        // _exit ends the process at once: no destructor runs and no WM_DESTROY follows, as with a
        // program that crashed.
        if (peer->die_on == message)
            _exit(kExitFailed);
        if (peer->hang_on == message) {
            // Hung for good: only a signal ends it.
            while (true)
                pause();
        }
        // The sleep holds up the whole thread, so a sender waits this long for its answer.
        // Afterwards the message is handled as usual.
        if (peer->slow_on == message)
            Sleep(peer->slow_for);
        // Destroying the window brings WM_DESTROY, whose PostQuitMessage ends the loop in RunPeer.
        // The answer is 0 here, even when --result was given.
        if (peer->quit_message == message) {
            DestroyWindow(hwnd);
            return 0;
        }
    }
    switch (message) {
    case WM_PAINT:
        Paint(hwnd, peer);
        return 0;
    case WM_CLOSE:
        // The sibling programs end on WM_CLOSE and on WM_DESTROY, sent or
        // posted.
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    // --result answers only what another process sent and the switch above did not handle. Posted
    // messages and the window's own go to DefWindowProcW.
    if (peer && InSendMessage() && outside)
        return peer->AnswerFor(message);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The RECT carries a width and a height in right and bottom, not edges: "10,20,300,200" gives
// right 300 and bottom 200. CreateWindowExW takes them in that form.
RECT TakeRect(Arguments& arguments)
{
    std::optional<std::string> text = arguments.Option("--rect");
    if (!text)
        return RECT { CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT };
    std::stringstream list(*text);
    std::string item;
    LONG values[4] {};
    int count = 0;
    while (std::getline(list, item, ',')) {
        // Tested before the store, so a fifth number cannot be written past the end of values.
        if (count == 4)
            throw UsageError("--rect is X,Y,WIDTH,HEIGHT");
        values[count++] = static_cast<LONG>(ParseWord(item, "--rect"));
    }
    // The position may be negative, but the size must be above 0.
    if (count != 4 || values[2] <= 0 || values[3] <= 0)
        throw UsageError("--rect is X,Y,WIDTH,HEIGHT");
    return RECT { values[0], values[1], values[2], values[3] };
}

}

int RunPeer(Arguments& arguments)
{
    // Taken before the options, so that words after "--" stay the program's own: in "-- --hidden"
    // the flag is logged as an argument and does not hide the window.
    std::vector<std::string> program_arguments = arguments.Rest();
    std::optional<std::string> class_name = arguments.Option("--class");
    std::optional<std::string> title = arguments.Option("--title");
    std::optional<std::string> executable = arguments.Option("--exe");
    std::optional<std::string> log_path = arguments.Option("--log");
    std::optional<std::string> args_log_path = arguments.Option("--args-log");
    std::optional<std::string> result = arguments.Option("--result");
    std::optional<std::string> picture = arguments.Option("--picture");
    std::optional<std::string> hang_on = arguments.Option("--hang-on");
    std::optional<std::string> die_on = arguments.Option("--die-on");
    std::optional<std::string> quit_on = arguments.Option("--quit-on");
    std::optional<std::string> slow_on = arguments.Option("--slow-on");
    std::optional<std::string> slow_for = arguments.Option("--slow-for");
    std::optional<std::string> start_after = arguments.Option("--start-after");
    bool hidden = arguments.Flag("--hidden");
    RECT place = TakeRect(arguments);
    arguments.Finish();
    if (!class_name || class_name->empty())
        throw UsageError("--class is needed");
    if (!title)
        throw UsageError("--title is needed");

    // Lives in this frame while the window holds a pointer to it, so the window has to let go of
    // it before the function returns.
    Peer peer;
    if (hang_on)
        peer.hang_on = ParseMessage(*hang_on);
    if (die_on)
        peer.die_on = ParseMessage(*die_on);
    // Through 32 signed bits, so that 0xFFFFFFFF and -1 both become the answer -1.
    if (result)
        peer.result = static_cast<LRESULT>(static_cast<std::int32_t>(ParseWord(*result, "--result")));
    if (quit_on)
        peer.quit_message = ParseMessage(*quit_on);
    if (slow_on) {
        peer.slow_on = ParseMessage(*slow_on);
        peer.slow_for = static_cast<DWORD>(ParseWord(slow_for.value_or("1000"), "--slow-for"));
    } else if (slow_for) {
        throw UsageError("--slow-for goes with --slow-on");
    }
    DWORD start_delay = start_after ? static_cast<DWORD>(ParseWord(*start_after, "--start-after")) : 0;
    if (picture && !peer.picture.Load(ce::WideFromUtf8(*picture).c_str(), ce::Image::FormatBmp))
        throw Failure("cannot load the picture \"" + *picture + "\"");
    terminal::TerminalDisplay::Require();
    // Declared outside the if, so that the registration lasts as long as the message loop and not
    // just the block that makes it.
    std::optional<ce::ProcessRegistration> registration;
    if (executable) {
        registration.emplace(ce::WideFromUtf8(*executable));
        if (!registration->registered())
            throw Failure("cannot name the process \"" + *executable + "\" in the process list");
    }
    // Opened for appending, so lines of earlier runs stay. It comes before the window, so a path
    // that cannot be opened ends the command with no window shown.
    LogFile log(log_path, "a");
    // One line with the words after "--", such as {"time":5,"args":["a","b"]}; the file is closed
    // at the end of this block.
    if (args_log_path) {
        LogFile args_log(args_log_path, "a");
        std::string line = "{\"time\":" + std::to_string(GetTickCount()) + ",\"args\":[";
        for (std::size_t i = 0; i < program_arguments.size(); ++i)
            line += (i ? "," : "") + JsonString(program_arguments[i]);
        args_log.WriteLine(line + "]}");
    }

    ce::WString wide_class = ce::WideFromUtf8(*class_name);
    ce::WString wide_title = ce::WideFromUtf8(*title);
    WNDCLASSW window_class {};
    window_class.lpfnWndProc = PeerProc;
    window_class.hbrBackground = CreateSolidBrush(RGB(0x2A, 0x33, 0x40));
    window_class.lpszClassName = wide_class.c_str();
    if (!RegisterClassW(&window_class))
        throw Failure("cannot register the window class (error " + std::to_string(GetLastError()) + ")");
    HWND hwnd = CreateWindowExW(0, wide_class.c_str(), wide_title.c_str(), hidden ? 0 : WS_VISIBLE, place.left,
        place.top, place.right, place.bottom, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        throw Failure("cannot create the window (error " + std::to_string(GetLastError()) + ")");
    // Set before the window gets the pointer, since Record uses log from the first message on.
    peer.log = &log;
    SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&peer));
    // A program that starts slowly: its window is there, its loop not yet.
    if (start_delay)
        Sleep(start_delay);

    MSG msg;
    // Ends on WM_QUIT, which gives 0, and also on an error, which gives -1.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A WM_QUIT can end the loop while the window still stands. The pointer is cleared first, so
    // the messages that DestroyWindow causes are not recorded and start none of the behaviours.
    if (IsWindow(hwnd)) {
        SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
        DestroyWindow(hwnd);
    }
    return kExitOk;
}

}
