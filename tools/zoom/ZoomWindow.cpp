/*
 * Draws enlarged parts of a screen into a desktop window and turns the mouse on that window back
 * into screen positions. Open() creates the window at its final size together with the pixmap
 * behind it. Show() converts and enlarges an image, puts it into the pixmap and has the server
 * repaint that area from there. HandleEvents() divides by the same zoom by which Show()
 * multiplies. All of it runs over one display connection, which the object owns.
 */
#include "ZoomWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace zoom {

namespace {

// One channel of a true-colour pixel: where its bits sit.
struct Channel {
    unsigned long mask;
    int shift { 0 };
    int bits { 0 };

    // Finds the lowest set bit, then counts the set bits from there: a mask of 0xF800 gives shift
    // 11 and 5 bits. A mask of zero gives 0 bits, for which Read() and Write() return 0.
    explicit Channel(unsigned long channel_mask)
        : mask(channel_mask)
    {
        // The test of the mask itself ends the loop for zero, where no set bit would ever be
        // found.
        while (mask && !((mask >> shift) & 1))
            ++shift;
        while ((mask >> (shift + bits)) & 1)
            ++bits;
    }

    // The channel's value, as 8 bits.
    unsigned Read(unsigned long pixel) const
    {
        if (bits == 0)
            return 0;
        unsigned value = static_cast<unsigned>((pixel & mask) >> shift);
        // Wide channels lose their low bits and narrow ones are filled up with zeros: 1023 of 10
        // bits becomes 1023 >> 2 = 255, and 31 of 5 bits becomes 31 << 3 = 248.
        return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
    }
    unsigned long Write(unsigned value) const
    {
        if (bits == 0)
            return 0;
        // The way back from 8 bits: for the mask 0xF800, 248 becomes 248 >> 3 = 31, and 31 << 11
        // is 0xF800.
        unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
        return (scaled << shift) & mask;
    }
};

}

std::unique_ptr<ZoomWindow> ZoomWindow::Open(
    int width, int height, int zoom, const std::string& title, int x, int y)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int screen = DefaultScreen(display);
    // Show() builds its pixels as 32-bit words, so a desktop of lower depth, such as 16, is
    // refused before anything is created.
    if (DefaultDepth(display, screen) < 24) {
        XCloseDisplay(display);
        return nullptr;
    }
    // From here the object owns the connection and its destructor closes it; the returns above had
    // to close it themselves.
    auto window = std::unique_ptr<ZoomWindow>(new ZoomWindow(display, zoom));
    ::Window root = RootWindow(display, screen);
    unsigned shown_width = static_cast<unsigned>(width * zoom);
    unsigned shown_height = static_cast<unsigned>(height * zoom);
    window->m_window = XCreateSimpleWindow(display, root, x, y, shown_width, shown_height, 0, 0, BlackPixel(display, screen));
    window->m_backing = XCreatePixmap(display, window->m_window, shown_width, shown_height,
        static_cast<unsigned>(DefaultDepth(display, screen)));
    window->m_gc = XCreateGC(display, window->m_window, 0, nullptr);
    XSetForeground(display, window->m_gc, BlackPixel(display, screen));
    // A new pixmap's content is undefined, so it is blackened before the window shows it as its
    // background.
    XFillRectangle(display, window->m_backing, window->m_gc, 0, 0, shown_width, shown_height);
    XSetWindowBackgroundPixmap(display, window->m_window, window->m_backing);

    XStoreName(display, window->m_window, title.c_str());
    // XStoreName sets the classic WM_NAME; this gives the title again, marked as UTF-8, for window
    // managers that follow the newer convention.
    XChangeProperty(display, window->m_window, XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XClassHint class_hint { const_cast<char*>("terminal"), const_cast<char*>("Termzoom") };
    XSetClassHint(display, window->m_window, &class_hint);
    // The screen's size is the unit's: the window keeps it.
    XSizeHints size {};
    size.flags = PPosition | PMinSize | PMaxSize;
    size.x = x;
    size.y = y;
    // Equal minimum and maximum ask the window manager not to resize: a screen of 320 x 240 at
    // zoom 3 stays at 960 x 720.
    size.min_width = size.max_width = static_cast<int>(shown_width);
    size.min_height = size.max_height = static_cast<int>(shown_height);
    XSetWMNormalHints(display, window->m_window, &size);
    window->m_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Makes the window manager send a ClientMessage when the window is closed, instead of cutting
    // the connection; HandleEvents() waits for that message.
    XSetWMProtocols(display, window->m_window, &window->m_delete_window, 1);
    // Exposure events are not asked for, since the server repaints from the background pixmap.
    // Motion is reported with or without a button held.
    XSelectInput(display, window->m_window, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    XMapRaised(display, window->m_window);
    XSync(display, False);
    return window;
}

ZoomWindow::ZoomWindow(::Display* display, int zoom)
    : m_display(display)
    , m_zoom(zoom)
{
}

ZoomWindow::~ZoomWindow()
{
    // The resources go first and the connection last, since each of these calls is a request over
    // it.
    XFreeGC(m_display, m_gc);
    XFreePixmap(m_display, m_backing);
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void ZoomWindow::Show(XImage& image, int x, int y)
{
    int screen = DefaultScreen(m_display);
    int width = image.width * m_zoom;
    int height = image.height * m_zoom;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // The two servers may lay a pixel out differently: each channel goes
    // where the desktop has it.
    const Visual* visual = DefaultVisual(m_display, screen);
    // With equal masks the pixel values pass through as they are; otherwise each channel goes by
    // way of 8 bits.
    bool same = image.red_mask == visual->red_mask && image.green_mask == visual->green_mask
        && image.blue_mask == visual->blue_mask;
    const Channel from[3] { Channel(image.red_mask), Channel(image.green_mask), Channel(image.blue_mask) };
    const Channel to[3] { Channel(visual->red_mask), Channel(visual->green_mask), Channel(visual->blue_mask) };
    // Each pixel of the screen becomes a square of zoom x zoom.
    for (int row = 0; row < image.height; ++row) {
        // The first of the `m_zoom` lines for this row. At zoom 3 and an enlarged width of 960,
        // row 2 starts at word 2 * 3 * 960 = 5760.
        std::uint32_t* line = pixels.data() + static_cast<std::size_t>(row) * m_zoom * width;
        for (int column = 0; column < image.width; ++column) {
            unsigned long value = XGetPixel(&image, column, row);
            if (!same)
                value = to[0].Write(from[0].Read(value)) | to[1].Write(from[1].Read(value)) | to[2].Write(from[2].Read(value));
            auto pixel = static_cast<std::uint32_t>(value);
            // At zoom 3, column 5 fills the words 15, 16 and 17 of the line.
            for (int copy = 0; copy < m_zoom; ++copy)
                line[column * m_zoom + copy] = pixel;
        }
        // The finished line is repeated below itself to complete the squares; at zoom 1 there is
        // nothing to repeat.
        for (int copy = 1; copy < m_zoom; ++copy)
            std::copy(line, line + width, line + static_cast<std::size_t>(copy) * width);
    }
    // The image borrows the vector's memory. The 32 pads each line to whole words, and the 0 lets
    // Xlib work out the bytes per line, which at 32 bits per pixel is width * 4, just as the
    // vector is laid out.
    XImage* shown = XCreateImage(m_display, DefaultVisual(m_display, screen),
        static_cast<unsigned>(DefaultDepth(m_display, screen)), ZPixmap, 0, reinterpret_cast<char*>(pixels.data()),
        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!shown)
        return;
    XPutImage(m_display, m_backing, m_gc, shown, 0, 0, x * m_zoom, y * m_zoom, static_cast<unsigned>(width),
        static_cast<unsigned>(height));
    // The pixels belong to the vector, not to the image.
    shown->data = nullptr;
    // This would free the pixel data as well if its pointer were still set, and the vector would
    // then free the same memory again.
    XDestroyImage(shown);
    // Clearing fills the area from the background pixmap, which brings the new pixels into the
    // window; False asks for no exposure events.
    XClearArea(m_display, m_window, x * m_zoom, y * m_zoom, static_cast<unsigned>(width), static_cast<unsigned>(height),
        False);
    XFlush(m_display);
}

bool ZoomWindow::HandleEvents(const Hand& hand)
{
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        switch (event.type) {
        case MotionNotify:
            // The whole-number division takes a square back to its pixel: at zoom 3, x from 15 to
            // 17 gives 5. While a button is held, X also reports positions outside the window, so
            // `moved` must expect values beyond the screen.
            hand.moved(event.xmotion.x / m_zoom, event.xmotion.y / m_zoom);
            break;
        case ButtonPress:
        case ButtonRelease:
            // The position goes ahead of the button, so that the press lands where the mouse is
            // even when no motion event came before it.
            hand.moved(event.xbutton.x / m_zoom, event.xbutton.y / m_zoom);
            hand.button(event.xbutton.button, event.type == ButtonPress);
            break;
        case ClientMessage:
            // Closing ends the handling at once; events still queued behind this message are not
            // passed on.
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_delete_window)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

}
