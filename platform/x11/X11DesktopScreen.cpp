/*
 * Shows this process's windows on an X desktop: window calls become work for the display thread,
 * and X events become posted window messages. A top-level handle is noted by NewWindowHandle and
 * redeemed by WindowCreated, which makes the X window; for handles that never got one, later calls
 * find nothing and do nothing. The window table, the held keys and the last pointer position are
 * used only on the display thread and need no lock, while the set of pending top-level handles is
 * shared with callers and is guarded by the mutex.
 */
#include "platform/x11/X11DesktopScreen.h"

#include "platform/gdi/Surface.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowSystem.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XEventReader.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace ce {

namespace {

// The first button held, the keys and the window manager's close button
// reach the window; focus changes tell when the keys are no longer its own.
constexpr long kInputMask
    = ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;

// WM_KEYDOWN and WM_KEYUP: repeat count 1, the key's scan code, whether it
// was down before and whether it is going up.
LPARAM KeyWord(unsigned keycode, bool was_down, bool going_up)
{
    // A first press of keycode 38 (0x26) gives 0x00260001; its release, with bits 30 and 31 set,
    // gives 0xC0260001.
    DWORD word = 1 | ((keycode & 0xFF) << 16);
    if (was_down)
        word |= 1u << 30;
    if (going_up)
        word |= 1u << 31;
    // Goes through a signed 32-bit value so that a release, with bit 31 set, is negative in a
    // wider LPARAM too, as it was in a 32-bit one.
    return static_cast<LPARAM>(static_cast<std::int32_t>(word));
}

}

std::unique_ptr<X11DesktopScreen> X11DesktopScreen::Open(const std::string& name)
{
    auto connection = XConnection::Open(name);
    if (!connection)
        return nullptr;
    auto format = PixelFormat::Of(connection->display(), connection->screen());
    if (!format)
        return nullptr;
    return std::unique_ptr<X11DesktopScreen>(new X11DesktopScreen(std::move(connection), *format));
}

X11DesktopScreen::X11DesktopScreen(std::unique_ptr<XConnection> connection, PixelFormat format)
    : m_connection(std::move(connection))
    , m_format(format)
{
    ::Display* display = m_connection->display();
    m_screen_size = SIZE { DisplayWidth(display, m_connection->screen()), DisplayHeight(display, m_connection->screen()) };
    // A key held down repeats as presses alone, so that a press and its
    // release stay one hold.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    m_thread = std::make_unique<DisplayThread>(*m_connection);
    // Started last, because events may arrive at once and their handler uses the members set
    // above.
    m_thread->Start([this](XEvent& event) { HandleEvent(event); });
}

X11DesktopScreen::~X11DesktopScreen()
{
    // Queued work and the event handler both hold this object, so the thread must end before the
    // members do.
    m_thread->Stop();
}

HWND X11DesktopScreen::NewWindowHandle(bool top_level)
{
    // The counter is advanced in one atomic step, so threads creating windows at the same time get
    // different handles.
    HWND hwnd = reinterpret_cast<HWND>(m_next.fetch_add(4));
    if (top_level) {
        std::lock_guard lock(m_mutex);
        m_top_level.insert(hwnd);
    }
    return hwnd;
}

void X11DesktopScreen::WindowCreated(HWND hwnd, const WindowDescription& description)
{
    {
        std::lock_guard lock(m_mutex);
        // Erasing both tests and uses up the note: a child window, or a second call for the same
        // handle, removes nothing and gets no X window. The lock is released before the work is
        // submitted.
        if (m_top_level.erase(hwnd) == 0)
            return;
    }
    m_thread->Submit([this, hwnd, description] {
        if (m_connection->lost())
            return;
        ::Window window = X11Window::CreateHidden(*m_connection, m_format);
        if (window == None)
            return;
        ::Display* display = m_connection->display();
        XSelectInput(display, window, kInputMask | StructureNotifyMask);
        // It takes the keyboard when the window manager offers it.
        XWMHints hints {};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(display, window, &hints);
        auto state = std::make_unique<X11Window>(*m_connection, m_format, window);
        state->Describe(
            description.class_name, description.title, description.style, description.ex_style, description.rect);
        // Entered only once fully described. If creation failed above, the handle has no entry and
        // later calls for it are ignored.
        m_windows[hwnd] = std::move(state);
    });
}

void X11DesktopScreen::WindowDestroyed(HWND hwnd)
{
    // The erase runs on the display thread, so the X11Window is destroyed there, after work
    // submitted earlier for the same window.
    m_thread->Submit([this, hwnd] { m_windows.erase(hwnd); });
}

void X11DesktopScreen::WindowShown(HWND hwnd, bool visible)
{
    m_thread->Submit([this, hwnd, visible] {
        if (X11Window* state = Find(hwnd))
            state->Show(visible);
    });
}

void X11DesktopScreen::WindowMoved(HWND hwnd, const RECT& rect)
{
    m_thread->Submit([this, hwnd, rect] {
        if (X11Window* state = Find(hwnd))
            state->Move(rect);
    });
}

void X11DesktopScreen::WindowTextChanged(HWND hwnd, WStringView title)
{
    // The title is copied into the closure, since the text behind the view may be gone by the time
    // the work runs.
    m_thread->Submit([this, hwnd, title = WString(title)] {
        if (X11Window* state = Find(hwnd))
            state->SetTitle(title);
    });
}

void X11DesktopScreen::Present(HWND hwnd, const Surface& surface, const RECT& dirty)
{
    // Clips to the surface: on one 640 wide, a dirty span from -5 to 700 becomes 0 to 640. An area
    // that ends up empty costs no trip to the display thread.
    RECT area { std::max<LONG>(0, dirty.left), std::max<LONG>(0, dirty.top),
        std::min<LONG>(surface.width(), dirty.right), std::min<LONG>(surface.height(), dirty.bottom) };
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    // The pixels reach the server before the surface changes again.
    m_thread->Call([&] {
        // The surface and area are captured by reference, which holds only because Call waits for
        // the work; Submit here would leave them dangling.
        if (X11Window* state = Find(hwnd))
            state->Present(surface, area);
    });
}

X11Window* X11DesktopScreen::Find(HWND hwnd)
{
    // Once the connection is lost no window is found, which turns showing, moving, retitling and
    // presenting into no-ops.
    if (m_connection->lost())
        return nullptr;
    auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : it->second.get();
}

HWND X11DesktopScreen::HandleOf(::Window window) const
{
    // The table is keyed by handle, so the way back from an X window is a scan. It runs for each
    // event, which suits a handful of windows.
    for (const auto& [hwnd, state] : m_windows) {
        if (state->window() == window)
            return hwnd;
    }
    return nullptr;
}

void X11DesktopScreen::HandleEvent(XEvent& event)
{
    // Events can still arrive for a window already erased from the table; they are dropped here.
    HWND hwnd = HandleOf(event.xany.window);
    if (!hwnd)
        return;
    switch (event.type) {
    case ButtonPress:
    case ButtonRelease: {
        // The style is read at each click, so enabling or disabling the window counts from the
        // next one.
        if (event.xbutton.button != Button1 || (GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED))
            return;
        bool pressed = event.type == ButtonPress;
        // While the button is held the pointer may leave the window, so coordinates can be
        // negative: -3 is packed as 0xFFFD and reads back as -3 when taken as a signed 16-bit
        // value.
        LPARAM point = MAKELPARAM(static_cast<WORD>(event.xbutton.x), static_cast<WORD>(event.xbutton.y));
        // Remembered so that a motion event at the very point of the click posts no move.
        m_last_move = point;
        PostInput(hwnd, pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP, pressed ? MK_LBUTTON : 0, point);
        break;
    }
    case MotionNotify: {
        // Only where the pointer is now counts: the moves queued behind
        // this one are taken together.
        XEvent latest = event;
        // The body is empty on purpose: each success overwrites latest, and the loop ends when no
        // move for this window is left in the queue.
        while (m_connection->events().TakeQueued(MotionNotify, event.xmotion.window, latest)) {
        }
        LPARAM point = MAKELPARAM(static_cast<WORD>(latest.xmotion.x), static_cast<WORD>(latest.xmotion.y));
        if (point == m_last_move)
            break;
        m_last_move = point;
        // The event mask asks for motion only while the first button is down, so MK_LBUTTON holds
        // for these moves.
        PostInput(hwnd, WM_MOUSEMOVE, MK_LBUTTON, point);
        break;
    }
    case KeyPress:
    case KeyRelease:
        HandleKey(hwnd, event.xkey);
        break;
    case FocusOut:
        // With the focus gone, the release of a held key would go to another window, and the key
        // would seem stuck here.
        LetKeysGo(hwnd);
        break;
    case ClientMessage: {
        const XAtoms& atoms = m_connection->atoms();
        // The format is checked before the data is read as longs. Closing is posted as WM_CLOSE,
        // which leaves the decision to the window.
        if (event.xclient.message_type == atoms.wm_protocols && event.xclient.format == 32
            && static_cast<Atom>(event.xclient.data.l[0]) == atoms.wm_delete_window)
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        break;
    }
    default:
        break;
    }
}

void X11DesktopScreen::HandleKey(HWND hwnd, const XKeyEvent& event)
{
    // XLookupKeysym wants a pointer to a non-const event, hence the copy. Index 0 asks for the
    // symbol without Shift, so "a" and "A" are the same key.
    XKeyEvent unshifted = event;
    int key = VirtualKeyOf(XLookupKeysym(&unshifted, 0));
    // A key with no virtual key code is neither posted nor recorded as held.
    if (key == 0)
        return;
    // Auto-repeat arrives as further presses without releases, so a repeated press finds its
    // keycode still in the table and carries the "was down" bit.
    bool was_down = m_keys_down.count(event.keycode) != 0;
    // X reports the modifiers as they stood just before the event, so the release of Alt itself
    // has Mod1 set. Leaving VK_MENU out makes its release a plain WM_KEYUP, matching its press.
    bool alt = (event.state & Mod1Mask) != 0 && key != VK_MENU;
    if (event.type == KeyPress) {
        m_keys_down[event.keycode] = key;
        PostInput(hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(key), KeyWord(event.keycode, was_down, false));
        return;
    }
    m_keys_down.erase(event.keycode);
    PostInput(hwnd, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(key), KeyWord(event.keycode, true, true));
}

// Posts a release for each key still held, as if it had been let go, and then forgets them. A key
// pressed after the focus returns therefore counts as a first press, without the "was down" bit.
void X11DesktopScreen::LetKeysGo(HWND hwnd)
{
    for (const auto& [keycode, key] : m_keys_down)
        PostInput(hwnd, WM_KEYUP, static_cast<WPARAM>(key), KeyWord(keycode, true, true));
    m_keys_down.clear();
}

}
