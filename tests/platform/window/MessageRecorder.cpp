/*
 * Gives tests real windows whose messages are logged and, where a test asks for it, handled.
 * Create passes the recorder along as the creation parameter, and Procedure stores it with the
 * window on WM_CREATE and looks it up for later messages. Each message is logged first, then goes
 * to the handler set by On or else to DefWindowProcW. The mutex guards the log and the handlers;
 * the list of windows is used without it.
 */
#include "MessageRecorder.h"

#include "platform/threads/ThreadApi.h"

#include <algorithm>

namespace testing_support {

MessageRecorder::MessageRecorder()
{
    WNDCLASSW description {};
    description.lpfnWndProc = &MessageRecorder::Procedure;
    description.lpszClassName = kClass;
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Registered once per process; later registrations find it there.
    RegisterClassW(&description);
}

// The windows go while the members still exist, because destroying them sends messages that
// Procedure logs here. A child may already have gone with its parent, hence the IsWindow check.
// What is still queued, a quit included, is then thrown away undispatched, so the next test on
// this thread starts with an empty queue.
MessageRecorder::~MessageRecorder()
{
    for (HWND hwnd : m_windows) {
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
}

HWND MessageRecorder::Create(LPCWSTR title, DWORD style, DWORD ex_style, LPCWSTR class_name, HWND parent)
{
    HWND hwnd = CreateWindowExW(ex_style, class_name, title, style, 0, 0, 100, 60, parent, nullptr, nullptr, this);
    // A failed creation returns null to the caller and leaves nothing to destroy later.
    if (hwnd)
        m_windows.push_back(hwnd);
    return hwnd;
}

void MessageRecorder::On(UINT message, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers[message] = std::move(handler);
}

std::vector<Seen> MessageRecorder::Log()
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<UINT> MessageRecorder::Messages(const std::vector<UINT>& wanted)
{
    std::vector<UINT> messages;
    // Log returns a copy, so the lock is not held during the search. An empty list of wanted
    // messages keeps every message.
    for (const Seen& seen : Log()) {
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), seen.message) != wanted.end())
            messages.push_back(seen.message);
    }
    return messages;
}

void MessageRecorder::Clear()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

int MessageRecorder::Pump()
{
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Puts the quit back with its code for an outer loop to find, and stops, since peeking on
        // would only fetch it again. The quit is not counted.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Counts only messages that were fetched and dispatched. Sent messages run inside
        // PeekMessageW and appear in the log but not in this number.
        ++count;
    }
    return count;
}

LRESULT MessageRecorder::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* recorder = reinterpret_cast<MessageRecorder*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    // Messages that arrive before WM_CREATE, such as WM_NCCREATE, find no recorder yet and go
    // unlogged to the default handling.
    if (!recorder)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // The handler is copied under the lock and called after it is released. Handlers send messages
    // that enter this procedure again on the same thread, and locking a std::mutex twice there
    // would not work. The copy also stays valid if the handler replaces itself through On.
    Handler handler;
    {
        std::lock_guard lock(recorder->m_mutex);
        bool outside = ce::MessageSourceOf(hwnd, message, wParam, lParam) == ce::MessageSource::OtherProcess;
        recorder->m_log.push_back(Seen { hwnd, message, wParam, lParam, outside, GetCurrentThreadId() });
        auto it = recorder->m_handlers.find(message);
        if (it != recorder->m_handlers.end())
            handler = it->second;
    }
    if (handler)
        return handler(hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::string MessageName(UINT message)
{
    static const std::map<UINT, std::string> names {
        { WM_CREATE, "WM_CREATE" },
        { WM_DESTROY, "WM_DESTROY" },
        { WM_NCDESTROY, "WM_NCDESTROY" },
        { WM_ACTIVATE, "WM_ACTIVATE" },
        { WM_SETFOCUS, "WM_SETFOCUS" },
        { WM_KILLFOCUS, "WM_KILLFOCUS" },
        { WM_PAINT, "WM_PAINT" },
        { WM_CLOSE, "WM_CLOSE" },
        { WM_ERASEBKGND, "WM_ERASEBKGND" },
        { WM_SHOWWINDOW, "WM_SHOWWINDOW" },
        { WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING" },
        { WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED" },
        { WM_MOVE, "WM_MOVE" },
        { WM_SIZE, "WM_SIZE" },
        { WM_TIMER, "WM_TIMER" },
        { WM_COMMAND, "WM_COMMAND" },
        { WM_COPYDATA, "WM_COPYDATA" },
        { WM_KEYDOWN, "WM_KEYDOWN" },
        { WM_KEYUP, "WM_KEYUP" },
        { WM_CHAR, "WM_CHAR" },
    };
    auto it = names.find(message);
    if (it != names.end())
        return it->second;
    // Private messages are shown relative to WM_USER, so 1064 reads "WM_USER+40". Other unknown
    // messages, from WM_APP upwards among them, are shown as plain numbers.
    if (message >= WM_USER && message < WM_APP)
        return "WM_USER+" + std::to_string(message - WM_USER);
    return std::to_string(message);
}

std::string Describe(const std::vector<UINT>& messages)
{
    std::string text;
    // The separator is added only once there is text, so WM_PAINT and 1025 give "[WM_PAINT,
    // WM_USER+1]" and an empty list gives "[]".
    for (UINT message : messages)
        text += (text.empty() ? "" : ", ") + MessageName(message);
    return "[" + text + "]";
}

}
