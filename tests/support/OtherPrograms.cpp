/*
 * Plays other programs as windows of the test's own thread and logs what they receive. Start gives
 * each window a pointer to this object, and the shared Procedure uses it to pass messages to
 * Record. RunUntilIdle notes each posted message before dispatching it; Record compares an
 * arriving message with that note to tell a post from a send. Posts dispatched by another loop are
 * therefore logged as sent.
 */
#include "support/OtherPrograms.h"

#include "base/MessageCatalogue.h"
#include "platform/window/MessageSource.h"

#include <algorithm>
#include <ostream>

namespace testing_support {

struct OtherPrograms::State {
    std::vector<HWND> windows;
    std::vector<Received> log;
    // The posted message being dispatched, until its window has it.
    std::optional<MSG> dispatching;
};

OtherPrograms::OtherPrograms()
    : m_state(std::make_unique<State>())
{
}

OtherPrograms::~OtherPrograms()
{
    for (HWND hwnd : m_state->windows) {
        if (IsWindow(hwnd)) {
            // Without the pointer, Procedure records nothing, so the messages of the destruction
            // stay out of the log. Windows already closed by End are still in the list and are
            // skipped.
            SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
            DestroyWindow(hwnd);
        }
    }
    // Nothing of this test may reach the next one.
    MSG msg;
    // Removes messages without dispatching them, including a WM_QUIT that RunUntilIdle put back.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
}

HWND OtherPrograms::Start(LPCWSTR class_name, LPCWSTR title, bool hidden)
{
    WNDCLASSW description {};
    description.lpfnWndProc = &OtherPrograms::Procedure;
    description.lpszClassName = class_name;
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // One class a name for the whole test program; later tests find it.
    RegisterClassW(&description);
    bool main = ce::WStringView(class_name) == kMainClass;
    HWND hwnd = CreateWindowExW(0, class_name, title, hidden ? 0 : WS_VISIBLE, 0, 0, main ? 800 : 100, main ? 480 : 60,
        nullptr, nullptr, nullptr, this);
    // A window that could not be made is not kept, and the caller gets null.
    if (hwnd)
        m_state->windows.push_back(hwnd);
    return hwnd;
}

HWND OtherPrograms::StartMainWindow()
{
    return Start(kMainClass, kMainTitle, true);
}

void OtherPrograms::End(HWND hwnd)
{
    if (IsWindow(hwnd)) {
        SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
        DestroyWindow(hwnd);
    }
}

void OtherPrograms::RunUntilIdle()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the test's own loop to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        m_state->dispatching = msg;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // Clears the note when no window recorded the message, as with painting; otherwise a later
        // identical send would be taken for this post.
        m_state->dispatching.reset();
    }
}

std::vector<Received> OtherPrograms::Log() const
{
    return m_state->log;
}

std::vector<Received> OtherPrograms::Log(std::initializer_list<UINT> messages) const
{
    std::vector<Received> wanted;
    for (const Received& received : m_state->log) {
        // Order of arrival is kept, and an empty list of messages selects nothing.
        if (std::find(messages.begin(), messages.end(), received.message) != messages.end())
            wanted.push_back(received);
    }
    return wanted;
}

std::vector<Received> OtherPrograms::LogOf(HWND hwnd) const
{
    std::vector<Received> wanted;
    for (const Received& received : m_state->log) {
        if (received.hwnd == hwnd)
            wanted.push_back(received);
    }
    return wanted;
}

void OtherPrograms::Clear()
{
    m_state->log.clear();
}

void OtherPrograms::Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Received received;
    WCHAR name[256] {};
    if (GetWindowTextW(hwnd, name, 256) == 0)
        GetClassNameW(hwnd, name, 256);
    received.window = ce::Utf8FromWide(name);
    received.hwnd = hwnd;
    received.message = message;
    received.wParam = wParam;
    received.lParam = lParam;
    const std::optional<MSG>& posted = m_state->dispatching;
    // All four parts must match. While a post is being dispatched, its handling may send other
    // messages to the same windows, and those must count as sent.
    received.sent = !(posted && posted->hwnd == hwnd && posted->message == message && posted->wParam == wParam
        && posted->lParam == lParam);
    if (!received.sent)
        m_state->dispatching.reset();
    // What arrived from another process carries no pointers.
    bool inside = ce::MessageSourceOf(hwnd, message, wParam, lParam) == ce::MessageSource::ThisProcess;
    if (message == WM_COPYDATA && lParam && inside) {
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        received.copy_kind = record->dwData;
        // The sender's data is only valid during the call, so the bytes are copied now. The kind
        // is kept even when there is no data.
        if (record->lpData)
            received.copy_bytes.assign(static_cast<const char*>(record->lpData), record->cbData);
    }
    bool screen_message = message == launcher::WM_SCREEN_STATE || message == launcher::WM_SCREEN_REQUEST;
    if (screen_message && wParam == launcher::SCREEN_POPUP_TEXT && lParam && inside)
        received.text = ce::WString(reinterpret_cast<LPCWSTR>(lParam));
    m_state->log.push_back(std::move(received));
}

LRESULT OtherPrograms::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // Stored before the lookup below, so WM_CREATE itself is already recorded; messages that
        // come before it find no object and are not.
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* programs = reinterpret_cast<OtherPrograms*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    // Painting is between a program and the system, not between programs.
    bool painting = message == WM_PAINT || message == WM_ERASEBKGND;
    if (programs && !painting)
        programs->Record(hwnd, message, wParam, lParam);
    // TRUE tells the sender that the record was accepted.
    if (message == WM_COPYDATA)
        return TRUE;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::vector<Delivery> Deliveries(const std::vector<Received>& log)
{
    // Leaves out the window handle and the copied data, so that a log can be compared with a table
    // written in advance.
    std::vector<Delivery> deliveries;
    for (const Received& received : log) {
        deliveries.push_back(Delivery { received.window, received.message, received.wParam, received.lParam,
            received.sent ? Via::Send : Via::Post });
    }
    return deliveries;
}

// GoogleTest finds this function through the type's namespace, so it has to stay in the same one
// as Delivery.
void PrintTo(const Delivery& delivery, std::ostream* out)
{
    *out << (delivery.via == Via::Send ? "sent " : "posted ") << delivery.window << " " << delivery.message << "/"
         << delivery.wParam << "/" << static_cast<long long>(delivery.lParam);
}

}
