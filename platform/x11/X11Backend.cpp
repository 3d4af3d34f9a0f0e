#include "platform/x11/X11Backend.h"

#include "platform/core/Clock.h"
#include "platform/core/LastError.h"
#include "platform/threads/Thread.h"
#include "platform/window/ForeignMessages.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowSystem.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/ForeignSend.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <limits>
#include <random>

namespace ce {

namespace {

// A WM_COPYDATA record larger than this is refused rather than pushed
// through the server.
constexpr DWORD kMaxCopyData = 16 * 1024 * 1024;

::Window WindowOf(HWND hwnd)
{
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    return value > 0 && value <= 0xFFFFFFFFu ? static_cast<::Window>(value) : None;
}

HWND HandleOf(::Window window)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

// Drawn from the system's random source: never the same for two processes
// of one display, whenever they ran.
std::uint64_t NewProcessToken()
{
    std::random_device random;
    return (static_cast<std::uint64_t>(random()) << 32) | random();
}

}

X11Backend* X11Backend::Installed()
{
    return dynamic_cast<X11Backend*>(&Display::Backend());
}

std::unique_ptr<X11Backend> X11Backend::Open(const std::string& name)
{
    auto connection = XConnection::Open(name);
    if (!connection)
        return nullptr;
    auto format = PixelFormat::Of(connection->display(), connection->screen());
    if (!format)
        return nullptr;
    return std::unique_ptr<X11Backend>(new X11Backend(std::move(connection), *format));
}

X11Backend::X11Backend(std::unique_ptr<XConnection> connection, PixelFormat format)
    : m_connection(std::move(connection))
    , m_format(format)
{
    ::Display* display = m_connection->display();
    m_screen_size = SIZE { DisplayWidth(display, m_connection->screen()), DisplayHeight(display, m_connection->screen()) };
    m_directory = std::make_unique<WindowDirectory>(*m_connection);
    m_window_manager = m_connection->HasWindowManager();
    m_token = NewProcessToken();
    m_send_kind = m_connection->Intern(SendKindName(m_token));
    m_reply_window = X11Window::CreateHidden(*m_connection, m_format);
    // Top-level windows of every program come and go below the root: the
    // top-most windows stay above them, and a send to a window that goes
    // learns of it.
    XSelectInput(display, m_connection->root(), SubstructureNotifyMask);
    XSync(display, False);
    m_thread = std::make_unique<DisplayThread>(*m_connection, [this](XEvent& event) { HandleEvent(event); });
}

X11Backend::~X11Backend()
{
    m_thread.reset();
    m_boxes.clear();
    m_windows.clear();
}

bool X11Backend::IsOurs(::Window window) const
{
    return m_windows.count(window) != 0;
}

HWND X11Backend::NewWindowHandle(bool top_level)
{
    ::Window window = None;
    if (top_level) {
        m_thread->Call([&] {
            if (m_connection->lost())
                return;
            window = X11Window::CreateHidden(*m_connection, m_format);
            if (window != None)
                m_windows[window] = std::make_unique<X11Window>(*m_connection, m_format, window);
        });
    }
    if (window != None)
        return HandleOf(window);
    // Child windows, and top-level ones when the server refused, are known
    // to this process only; their numbers lie above every X id.
    return reinterpret_cast<HWND>(m_next_local.fetch_add(4));
}

void X11Backend::WindowCreated(HWND hwnd, const WindowDescription& description)
{
    m_thread->Submit([this, window = WindowOf(hwnd), description] {
        auto it = m_windows.find(window);
        if (it != m_windows.end() && !m_connection->lost())
            it->second->Describe(description.class_name, description.title, description.style, description.ex_style,
                description.rect);
    });
}

void X11Backend::WindowDestroyed(HWND hwnd)
{
    m_thread->Submit([this, window = WindowOf(hwnd)] { m_windows.erase(window); });
}

void X11Backend::WindowShown(HWND hwnd, bool visible)
{
    m_thread->Submit([this, window = WindowOf(hwnd), visible] {
        auto it = m_windows.find(window);
        if (it == m_windows.end() || m_connection->lost())
            return;
        it->second->Show(visible);
        KeepOrderOnTop(true);
    });
}

void X11Backend::WindowRaised(HWND hwnd)
{
    m_thread->Submit([this, window = WindowOf(hwnd)] {
        auto it = m_windows.find(window);
        if (it == m_windows.end() || !it->second->visible() || m_connection->lost())
            return;
        ::Display* display = m_connection->display();
        if (m_window_manager && !it->second->topmost()) {
            // EWMH: the window manager raises and focuses; source 1, an
            // application.
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = m_connection->atoms().net_active_window;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 1;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, m_connection->root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        } else {
            XRaiseWindow(display, window);
            if (!it->second->topmost()) {
                XErrorTrap trap(display);
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
                trap.Failed();
            }
        }
        KeepOrderOnTop(true);
    });
}

void X11Backend::WindowMoved(HWND hwnd, const RECT& rect)
{
    m_thread->Submit([this, window = WindowOf(hwnd), rect] {
        auto it = m_windows.find(window);
        if (it != m_windows.end() && !m_connection->lost())
            it->second->Move(rect);
    });
}

void X11Backend::WindowTextChanged(HWND hwnd, WStringView title)
{
    m_thread->Submit([this, window = WindowOf(hwnd), title = WString(title)] {
        auto it = m_windows.find(window);
        if (it != m_windows.end() && !m_connection->lost())
            it->second->SetTitle(title);
    });
}

void X11Backend::Present(HWND hwnd, const Surface& surface, const RECT& dirty)
{
    ::Window window = WindowOf(hwnd);
    RECT area { std::max<LONG>(0, dirty.left), std::max<LONG>(0, dirty.top), std::min<LONG>(surface.width(), dirty.right),
        std::min<LONG>(surface.height(), dirty.bottom) };
    if (window == None || area.right <= area.left || area.bottom <= area.top)
        return;
    // The pixels are taken now: the surface goes on changing.
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(m_format.Pack(surface, area));
    m_thread->Submit([this, window, area, pixels] {
        auto it = m_windows.find(window);
        if (it != m_windows.end() && !m_connection->lost())
            it->second->Present(area, *pixels);
    });
}

HWND X11Backend::FindForeignWindow(std::optional<WStringView> class_name, std::optional<WStringView> title)
{
    std::optional<WString> wanted_class;
    std::optional<WString> wanted_title;
    if (class_name)
        wanted_class = WString(*class_name);
    if (title)
        wanted_title = WString(*title);
    ::Window found = None;
    m_thread->Call([&] {
        if (!m_connection->lost())
            found = m_directory->Find(wanted_class, wanted_title, [this](::Window window) { return IsOurs(window); });
    });
    return found == None ? nullptr : HandleOf(found);
}

bool X11Backend::IsForeignWindow(HWND hwnd)
{
    ::Window window = WindowOf(hwnd);
    if (window == None)
        return false;
    bool foreign = false;
    m_thread->Call([&] {
        if (!m_connection->lost() && !IsOurs(window))
            foreign = m_directory->Describe(window).has_value();
    });
    return foreign;
}

std::optional<std::string> X11Backend::NameOf(UINT message)
{
    WCHAR name[256];
    if (message < 0xC000 || !RegisteredMessageName(message, name, 256))
        return std::nullopt;
    // Registered names compare without regard to case: one spelling
    // travels.
    return "_W32_MESSAGE " + Utf8FromWide(FoldedCopy(name));
}

bool X11Backend::SendWire(::Window target, Atom kind, const long (&values)[5])
{
    ::Display* display = m_connection->display();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = kind;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = values[i];
    // No event mask: the event goes to the client that made the window.
    XSendEvent(display, target, False, NoEventMask, &event);
    return true;
}

bool X11Backend::Deliver(Atom kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ::Window window = WindowOf(hwnd);
    if (window == None)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    std::optional<std::string> name = NameOf(message);
    bool delivered = false;
    m_thread->Call([&] {
        if (m_connection->lost())
            return;
        WireMessage wire;
        wire.message = message;
        if (name) {
            wire.message = static_cast<UINT>(m_connection->Intern(*name));
            wire.named = true;
        }
        wire.wParam = static_cast<DWORD>(wParam);
        wire.lParam = static_cast<DWORD>(lParam);
        long values[5];
        wire.Encode(values);
        // Only windows of the terminal's programs take messages; a window
        // gone since it was found fails here and not later.
        XErrorTrap trap(m_connection->display());
        if (!m_directory->Describe(window))
            return;
        SendWire(window, kind, values);
        delivered = !trap.Failed();
    });
    if (!delivered)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    return true;
}

bool X11Backend::PostToForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Deliver(m_connection->atoms().post, hwnd, message, wParam, lParam);
}

bool X11Backend::NotifyForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Deliver(m_connection->atoms().notify, hwnd, message, wParam, lParam);
}

bool X11Backend::SendToForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms,
    LRESULT* result)
{
    if (result)
        *result = 0;
    ::Window window = WindowOf(hwnd);
    if (window == None)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    std::shared_ptr<std::vector<unsigned char>> data;
    if (message == WM_COPYDATA) {
        // The record and its bytes are copied now, while the caller's
        // pointers are good; the other process gets its own copy.
        auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!record)
            return FailWith(ERROR_INVALID_PARAMETER);
        if (record->cbData > kMaxCopyData)
            return FailWith(ERROR_NOT_ENOUGH_MEMORY);
        CopyDataBlob blob;
        blob.kind = static_cast<DWORD>(record->dwData);
        if (record->cbData && record->lpData) {
            auto* bytes = static_cast<const BYTE*>(record->lpData);
            blob.bytes.assign(bytes, bytes + record->cbData);
        }
        data = std::make_shared<std::vector<unsigned char>>(blob.Encode());
    } else if (CarriesPointer(message)) {
        // Other pointers have no copy that could cross.
        return FailWith(ERROR_NOT_SUPPORTED);
    }

    auto queue = MessageQueue::Current();
    auto send = std::make_shared<ForeignSend>();
    send->target = window;
    send->waiter = queue;
    WireMessage wire;
    wire.message = message;
    if (auto name = NameOf(message)) {
        wire.named = true;
        m_thread->Call([&] { wire.message = static_cast<UINT>(m_connection->Intern(*name)); });
    }
    wire.wParam = static_cast<DWORD>(wParam);
    wire.lParam = static_cast<DWORD>(lParam);
    m_thread->Submit([this, send, wire, data] { StartSend(send, wire, data); });

    Clock& clock = Clock::Instance();
    constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t deadline = timeout_ms == INFINITE ? kNoDeadline : clock.Now() + timeout_ms;
    while (!send->done) {
        // Sends to this thread are handled meanwhile, so that two programs
        // sending to each other never deadlock.
        queue->ProcessSent();
        if (send->done)
            break;
        if ((deadline != kNoDeadline && clock.Now() >= deadline) || ThreadStop::Requested()) {
            m_thread->Submit([this, send] { FinishSend(send, false, 0); });
            return FailWith(ERROR_TIMEOUT);
        }
        queue->WaitForWake(deadline);
        ThreadStop::Check();
    }
    if (!send->answered)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (result)
        *result = send->result;
    return true;
}

void X11Backend::BroadcastToForeign(UINT message, WPARAM wParam, LPARAM lParam, bool send)
{
    std::vector<::Window> windows;
    m_thread->Call([&] {
        if (m_connection->lost())
            return;
        for (::Window window : m_directory->TopLevels()) {
            if (!IsOurs(window))
                windows.push_back(window);
        }
    });
    // One at a time, each with the full time-out, as on the device.
    for (::Window window : windows) {
        if (send) {
            LRESULT ignored = 0;
            SendToForeign(HandleOf(window), message, wParam, lParam, kForeignSendTimeout, &ignored);
        } else {
            PostToForeign(HandleOf(window), message, wParam, lParam);
        }
    }
}

bool X11Backend::SetForeignForeground(HWND hwnd)
{
    // The program that owns the window activates it: its own state of
    // active window and focus follows, and it raises the X window.
    return Deliver(m_connection->atoms().activate, hwnd, 0, 0, 0);
}

bool X11Backend::ShowForeignWindow(HWND hwnd, int command)
{
    ::Window window = WindowOf(hwnd);
    bool was_visible = false;
    if (window != None) {
        m_thread->Call([&] {
            if (m_connection->lost())
                return;
            XErrorTrap trap(m_connection->display());
            XWindowAttributes attributes {};
            if (XGetWindowAttributes(m_connection->display(), window, &attributes))
                was_visible = attributes.map_state != IsUnmapped;
            trap.Failed();
        });
    }
    if (!Deliver(m_connection->atoms().show, hwnd, static_cast<UINT>(command), 0, 0))
        return false;
    return was_visible;
}

}
