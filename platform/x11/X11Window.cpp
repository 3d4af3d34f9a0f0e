/*
 * Keeps one X window in step with a top-level window: its properties, place, visibility and
 * pixels. Pixels go into the backing pixmap first, and clearing the window then makes the server
 * paint them from that pixmap, which is the window's background. Move replaces the pixmap when the
 * size changes. Describe and SetTopMost record the band, and Show turns it into override-redirect
 * just before mapping, since that attribute matters at the moment a window is mapped.
 */
#include "platform/x11/X11Window.h"

#include "platform/gdi/Surface.h"
#include "platform/window/WindowTypes.h"
#include "platform/x11/PixelFormat.h"
#include "platform/x11/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace ce {

namespace {

// Characters below 0x100 keep their value as one byte and the rest become '?': U+00E9 stays as
// byte 0xE9, U+20AC gives one '?', and a surrogate pair gives two.
std::string Latin1FromWide(const WString& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

}

::Window X11Window::CreateHidden(XConnection& connection, const PixelFormat& format)
{
    ::Display* display = connection.display();
    XSetWindowAttributes attributes {};
    attributes.background_pixel = BlackPixel(display, connection.screen());
    // Focus changes tell the window system when another program takes the
    // foreground or hands it back.
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask | FocusChangeMask;
    // On a resize the server keeps the old contents at the top-left corner instead of discarding
    // them, which matches how MakeBacking carries the pixels over.
    attributes.bit_gravity = NorthWestGravity;
    ::Window window = XCreateWindow(display, connection.root(), 0, 0, 1, 1, 0, format.depth(), InputOutput,
        DefaultVisual(display, connection.screen()), CWBackPixel | CWEventMask | CWBitGravity, &attributes);
    if (window == None)
        return None;
    connection.WriteCardinals(window, connection.atoms().w32_pid, XA_CARDINAL, { static_cast<long>(getpid()) });
    connection.WriteCardinals(window, connection.atoms().net_wm_pid, XA_CARDINAL, { static_cast<long>(getpid()) });
    return window;
}

// Takes over a window made by CreateHidden and destroys it in the destructor. The 1x1 backing
// matches the size the window was created with.
X11Window::X11Window(XConnection& connection, const PixelFormat& format, ::Window window)
    : m_connection(connection)
    , m_format(format)
    , m_window(window)
{
    m_gc = XCreateGC(connection.display(), window, 0, nullptr);
    MakeBacking(1, 1);
}

X11Window::~X11Window()
{
    if (m_connection.lost())
        return;
    ::Display* display = m_connection.display();
    XDestroyWindow(display, m_window);
    if (m_backing != None)
        XFreePixmap(display, m_backing);
    if (m_gc)
        XFreeGC(display, m_gc);
}

// A new pixmap has undefined contents, so it is filled with black before the old pixels are copied
// in. Going from 640x480 to 800x300 copies 640x300 and leaves the 160 columns on the right black.
// Both sizes must be at least 1, which Move ensures.
void X11Window::MakeBacking(int width, int height)
{
    ::Display* display = m_connection.display();
    Pixmap backing = XCreatePixmap(display, m_window, static_cast<unsigned>(width), static_cast<unsigned>(height),
        static_cast<unsigned>(m_format.depth()));
    XSetForeground(display, m_gc, BlackPixel(display, m_connection.screen()));
    XFillRectangle(display, backing, m_gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // What was shown so far stays where it fits.
    if (m_backing != None) {
        XCopyArea(display, m_backing, backing, m_gc, 0, 0, static_cast<unsigned>(std::min(width, m_width)),
            static_cast<unsigned>(std::min(height, m_height)), 0, 0);
        XFreePixmap(display, m_backing);
    }
    m_backing = backing;
    m_width = width;
    m_height = height;
    // Changing the background does not repaint anything by itself; the clear makes the new pixmap
    // visible.
    XSetWindowBackgroundPixmap(display, m_window, m_backing);
    XClearWindow(display, m_window);
}

void X11Window::Describe(const WString& class_name, const WString& title, DWORD style, DWORD ex_style, const RECT& rect)
{
    ::Display* display = m_connection.display();
    const XAtoms& atoms = m_connection.atoms();
    m_topmost = (ex_style & WS_EX_TOPMOST) != 0;
    SetUnmanaged(m_topmost);
    m_connection.WriteText(m_window, atoms.w32_class, Utf8FromWide(class_name));
    // ICCCM: instance and class, each ending in a zero byte.
    std::string latin_class = Latin1FromWide(class_name);
    // WriteLatin1 passes the string's full size, so the zero bytes inside survive: class "Edit" is
    // written as 10 bytes.
    std::string wm_class = latin_class + '\0' + latin_class + '\0';
    m_connection.WriteLatin1(m_window, XA_WM_CLASS, wm_class);
    SetTitle(title);
    // With this protocol announced, a window manager's close button sends a client message instead
    // of cutting the connection.
    Atom protocols[] = { atoms.wm_delete_window };
    XSetWMProtocols(display, m_window, protocols, 1);
    if (!(style & WS_CAPTION)) {
        // Motif hints: decorations given (flag 2), none of them.
        m_connection.WriteCardinals(m_window, atoms.motif_wm_hints, atoms.motif_wm_hints, { 2, 0, 0, 0, 0 });
    }
    Move(rect);
}

// Changes the attribute only. It takes effect when the window is next mapped, so the callers use
// it while the window is hidden.
void X11Window::SetUnmanaged(bool unmanaged)
{
    if (unmanaged == m_unmanaged)
        return;
    m_unmanaged = unmanaged;
    XSetWindowAttributes attributes {};
    attributes.override_redirect = unmanaged ? True : False;
    XChangeWindowAttributes(m_connection.display(), m_window, CWOverrideRedirect, &attributes);
}

void X11Window::SetTopMost(bool topmost)
{
    if (topmost == m_topmost)
        return;
    // Recorded even for a shown window, because X11Windows::RaiseTopMost goes by this flag and
    // Show reads it the next time.
    m_topmost = topmost;
    if (!m_visible) {
        SetUnmanaged(topmost);
        return;
    }
    // A shown window cannot leave the window manager or come under it
    // without being hidden first: one that the window manager has is kept
    // above the others by it (EWMH: add or remove, the state, source 1,
    // an application); an unmanaged one now only stops or starts raising
    // itself, and is managed as its band says when next shown.
    if (!m_unmanaged) {
        const XAtoms& atoms = m_connection.atoms();
        long values[5] = { topmost ? 1 : 0, static_cast<long>(atoms.net_wm_state_above), 0, 1, 0 };
        m_connection.SendClientMessage(m_connection.root(), m_window, atoms.net_wm_state, values,
            SubstructureNotifyMask | SubstructureRedirectMask);
    }
}

// The title is written three times: exactly for the terminal's own lookup, as UTF-8 for EWMH
// window managers, and as Latin-1 with losses for those that read only WM_NAME.
void X11Window::SetTitle(const WString& title)
{
    const XAtoms& atoms = m_connection.atoms();
    std::string utf8 = Utf8FromWide(title);
    m_connection.WriteText(m_window, atoms.w32_title, utf8);
    m_connection.WriteText(m_window, atoms.net_wm_name, utf8);
    m_connection.WriteLatin1(m_window, XA_WM_NAME, Latin1FromWide(title));
}

void X11Window::Move(const RECT& rect)
{
    ::Display* display = m_connection.display();
    // X refuses a window or pixmap of size zero, so an empty or inverted rect becomes 1 wide or
    // high.
    int width = std::max(1, static_cast<int>(rect.right - rect.left));
    int height = std::max(1, static_cast<int>(rect.bottom - rect.top));
    // The program chose the place: a window manager keeps it.
    XSizeHints hints {};
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = rect.left;
    hints.y = rect.top;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display, m_window, &hints);
    XMoveResizeWindow(
        display, m_window, rect.left, rect.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // A plain move keeps the backing and with it the pixels shown.
    if (width != m_width || height != m_height)
        MakeBacking(width, height);
}

// Repeated calls with the same state do nothing. The override-redirect flag is settled before
// mapping. When hiding, an unmanaged window is simply unmapped, while a managed one is withdrawn,
// which also sends the root the synthetic UnmapNotify by which ICCCM tells the window manager to
// let go of it.
void X11Window::Show(bool visible)
{
    ::Display* display = m_connection.display();
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (visible) {
        SetUnmanaged(m_topmost);
        XMapRaised(display, m_window);
    } else if (m_unmanaged)
        XUnmapWindow(display, m_window);
    else
        XWithdrawWindow(display, m_window, m_connection.screen());
}

void X11Window::Present(const Surface& surface, const RECT& area)
{
    // A format the server takes as it is is sent from the surface itself,
    // with no copy of a frame made and dropped for every paint.
    if (m_format.direct()) {
        // Xlib only reads the pixels.
        XImage image = m_format.Image(const_cast<std::uint32_t*>(surface.data()), surface.width(), surface.height());
        PutImage(area, image, POINT { 0, 0 });
        return;
    }
    // The packed pixels cover only the area, so the image's origin is the area's corner and not
    // 0,0 as above. The vector must outlive PutImage, since the image only points into it.
    std::vector<std::uint32_t> pixels = m_format.Pack(surface, area);
    XImage image = m_format.Image(pixels.data(), area.right - area.left, area.bottom - area.top);
    PutImage(area, image, POINT { area.left, area.top });
}

// Clips to the backing and shifts the source by the same amount. For a packed area from -10 to 50
// across, the clipped left is 0 and the source starts at 0 - (-10) = 10, so the ten columns
// outside are skipped.
void X11Window::PutImage(const RECT& area, XImage& image, POINT image_origin)
{
    RECT clipped { std::max<LONG>(0, area.left), std::max<LONG>(0, area.top), std::min<LONG>(m_width, area.right),
        std::min<LONG>(m_height, area.bottom) };
    // An empty area must stop here: XClearArea takes a width or height of zero to mean up to the
    // window's edge.
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top)
        return;
    ::Display* display = m_connection.display();
    XPutImage(display, m_backing, m_gc, &image, clipped.left - image_origin.x, clipped.top - image_origin.y,
        clipped.left, clipped.top, static_cast<unsigned>(clipped.right - clipped.left),
        static_cast<unsigned>(clipped.bottom - clipped.top));
    // Repaints the area from the background, so it has to follow the write to the backing. False
    // asks for no Expose events.
    XClearArea(display, m_window, clipped.left, clipped.top, static_cast<unsigned>(clipped.right - clipped.left),
        static_cast<unsigned>(clipped.bottom - clipped.top), False);
}

}
