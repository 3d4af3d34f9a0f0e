// Message boxes on the display, and what the terminal's tools ask of it:
// a window's description, pointer input and screen captures.

#include "platform/x11/X11Backend.h"

#include "platform/x11/DisplayThread.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace ce {

namespace {

::Window WindowOf(HWND hwnd)
{
    // An X id has 32 bits, so a wider handle is turned down rather than cut: 0x100000000 would
    // otherwise shrink to 0, and 0x100000005 would name the unrelated window 5.
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    return value > 0 && value <= 0xFFFFFFFFu ? static_cast<::Window>(value) : None;
}

}

// False when the connection is lost, when no X window could be made, or when an X error was caught
// while showing the box. The lambda captures by reference, which relies on Call returning only
// after it has run.
bool X11Backend::ShowMessageBox(int id, HWND owner, WStringView caption, WStringView text, UINT type)
{
    // Drawn here, with the GDI of the calling thread; shown by the display
    // thread.
    auto box = std::make_unique<Box>();
    box->id = id;
    box->owner = owner;
    box->type = type;
    box->picture = MessageBoxPicture::Draw(caption, text, type, m_screen_size);
    bool shown = false;
    m_thread->Call([&] {
        if (m_connection->lost())
            return;
        ::Display* display = m_connection->display();
        const XAtoms& atoms = m_connection->atoms();
        ::Window window = X11Window::CreateHidden(*m_connection, m_format);
        if (window == None)
            return;
        box->window = std::make_unique<X11Window>(*m_connection, m_format, window);
        box->window->Describe(u"Dialog", WString(caption), WS_CAPTION, 0, box->picture.placement());
        m_connection->WriteCardinals(window, atoms.net_wm_window_type, XA_ATOM,
            { static_cast<long>(atoms.net_wm_window_type_dialog) });
        // The window manager reads the initial state from this property when the window is mapped,
        // so it has to be written before Show.
        m_connection->WriteCardinals(window, atoms.net_wm_state, XA_ATOM, { static_cast<long>(atoms.net_wm_state_modal) });
        if (::Window owner_window = WindowOf(owner); IsOurs(owner_window))
            XSetTransientForHint(display, window, owner_window);
        // Text and type stay on the window as properties. Describe reads the same two back into
        // box_text and box_type, so the tools need not read them from the picture.
        m_connection->WriteText(window, atoms.w32_box_text, Utf8FromWide(text));
        m_connection->WriteCardinals(window, atoms.w32_box_type, XA_CARDINAL, { static_cast<long>(type) });
        const Surface& surface = *box->picture.surface();
        std::vector<std::uint32_t> pixels = m_format.Pack(surface, surface.Bounds());
        box->window->Present(surface.Bounds(), pixels);
        XErrorTrap trap(display);
        box->window->Show(true);
        // From here m_boxes owns the box and its X window, and HideMessageBox finds it there by
        // id. The local pointer is null afterwards, so anything that uses box must come before
        // this line.
        m_boxes.push_back(std::move(box));
        KeepOrderOnTop(true);
        // Other programs find the box once this returns.
        shown = !trap.Failed();
    });
    return shown;
}

// The id is captured by value, so the task does not depend on this call's stack. An id that
// matches no box erases nothing.
void X11Backend::HideMessageBox(int id)
{
    m_thread->Submit([this, id] { std::erase_if(m_boxes, [id](const auto& box) { return box->id == id; }); });
}

// Nothing comes back for a handle that is no X id, a lost connection, a window the directory does
// not know, or an X error on the way. The result is built in a local and copied out last, so a
// window that vanishes halfway never yields a half-filled record.
std::optional<X11Display::WindowInfo> X11Backend::Describe(HWND hwnd)
{
    ::Window window = WindowOf(hwnd);
    if (window == None)
        return std::nullopt;
    std::optional<X11Display::WindowInfo> info;
    m_thread->Call([&] {
        if (m_connection->lost())
            return;
        auto described = m_directory->Describe(window);
        if (!described)
            return;
        ::Display* display = m_connection->display();
        X11Display::WindowInfo result;
        result.hwnd = hwnd;
        result.class_name = described->class_name;
        result.title = described->title;
        result.pid = described->pid;
        XErrorTrap trap(display);
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, window, &attributes)) {
            // IsViewable asks more than being mapped: the ancestors must be mapped too.
            result.visible = attributes.map_state == IsViewable;
            int x = 0;
            int y = 0;
            ::Window child = None;
            // The position in attributes is relative to the parent, which may be a frame of the
            // window manager. Translating the window's own origin to the root gives screen
            // coordinates. Right and bottom are exclusive: x 10 with width 200 gives right 210.
            XTranslateCoordinates(display, window, m_connection->root(), 0, 0, &x, &y, &child);
            result.rect = RECT { x, y, x + attributes.width, y + attributes.height };
        }
        // Windows without these properties keep the defaults, an empty text and type 0.
        if (auto text = m_connection->ReadText(window, m_connection->atoms().w32_box_text))
            result.box_text = WideFromUtf8(*text);
        if (auto type = m_connection->ReadCardinal(window, m_connection->atoms().w32_box_type))
            result.box_type = static_cast<UINT>(*type);
        if (!trap.Failed())
            info = result;
    });
    return info;
}

// True means the server has taken both events, not that a window reacted to them. False means a
// lost connection or a server without the XTEST extension.
bool X11Backend::FakePointer(int x, int y, bool pressed)
{
    bool done = false;
    m_thread->Call([&] {
        if (m_connection->lost())
            return;
        ::Display* display = m_connection->display();
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
            return;
        // The motion goes first so that the button event lands on the new point. The last argument
        // of both calls is a delay in milliseconds, and CurrentTime is 0, so neither waits.
        XTestFakeMotionEvent(display, m_connection->screen(), x, y, CurrentTime);
        XTestFakeButtonEvent(display, Button1, pressed ? True : False, CurrentTime);
        XSync(display, False);
        done = true;
    });
    return done;
}

// A null handle captures the root window, while a handle that is no X id captures nothing. The
// image holds what is on the screen, including other windows that overlap this one.
std::optional<Surface> X11Backend::Capture(HWND hwnd)
{
    std::optional<Surface> captured;
    m_thread->Call([&] {
        if (m_connection->lost())
            return;
        ::Display* display = m_connection->display();
        ::Window window = hwnd ? WindowOf(hwnd) : m_connection->root();
        if (window == None)
            return;
        XErrorTrap trap(display);
        XWindowAttributes attributes {};
        // XGetImage raises a match error on a window that is not viewable, so such windows are
        // sorted out first. A window that reaches past the edge of the screen still raises that
        // error, which the trap below turns into no capture.
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
            trap.Failed();
            return;
        }
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        // Both conditions are needed: an image can be null without an error, and one that did
        // arrive must be freed even if an error came with it.
        if (trap.Failed() || !image) {
            if (image)
                XDestroyImage(image);
            return;
        }
        Surface surface(attributes.width, attributes.height);
        for (int y = 0; y < attributes.height; ++y) {
            std::uint32_t* row = surface.Row(y);
            // XGetPixel hides the image's byte order and bits per pixel; ToSurfacePixel then
            // converts from the display's pixel format to that of Surface.
            for (int x = 0; x < attributes.width; ++x)
                row[x] = m_format.ToSurfacePixel(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        captured = std::move(surface);
    });
    return captured;
}

}
