/*
 * Plays the user of an X screen over a connection separate from that of the programs being tested.
 * Windows are looked up among the children of the root window, colours are read from the root
 * window's image, and pointer and keys are driven by XTEST events, which the server treats like
 * those of real devices. Whatever changes something ends in XSync, so the server has taken the
 * request when the call returns; the program that receives the event may still have to handle it,
 * so callers wait for the effect.
 */
#include "DesktopHands.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace testing_support {

DesktopHands::DesktopHands(const std::string& display)
    : m_display(XOpenDisplay(display.c_str()))
{
    // A throw here means the destructor never runs, so it can count on an open display.
    if (!m_display)
        throw std::runtime_error("cannot open the X display " + display);
}

DesktopHands::~DesktopHands()
{
    XCloseDisplay(m_display);
}

// Looks only at direct children of the root: a window that a window manager has put inside a frame
// is not found by its own title. The server lists them from bottom to top, so of several matches
// the lowest one wins.
std::optional<DesktopHands::Place> DesktopHands::Find(const std::string& title) const
{
    ::Window root = DefaultRootWindow(m_display);
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Place> found;
    // Ends through the condition and not by a return, so that the list of children is freed below
    // in every case.
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (!XFetchName(m_display, children[i], &name) || !name)
            continue;
        // Searching backwards from position 0 can match only at the start: "Laun" finds
        // "Launcher", "auncher" does not.
        bool matches = std::string(name).rfind(title, 0) == 0;
        XFree(name);
        XWindowAttributes attributes {};
        if (!matches || !XGetWindowAttributes(m_display, children[i], &attributes)
            || attributes.map_state != IsViewable)
            continue;
        Place place;
        place.window = children[i];
        ::Window child = 0;
        // The attributes give a position relative to the parent and outside the border;
        // translating the window's own (0, 0) gives where its contents begin on the screen.
        XTranslateCoordinates(m_display, children[i], root, 0, 0, &place.x, &place.y, &child);
        place.width = attributes.width;
        place.height = attributes.height;
        found = place;
    }
    if (children)
        XFree(children);
    return found;
}

// Looks before it checks the time, so a time-out of 0 still gets one look. With 120 ms the looks
// come at about 0, 50, 100 and 150 ms: the last one may fall up to one pause late.
std::optional<DesktopHands::Place> DesktopHands::WaitFor(const std::string& title, int timeout_ms) const
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        if (auto place = Find(title))
            return place;
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::uint32_t DesktopHands::Pixel(int x, int y) const
{
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed read gives 0, the same value as a black pixel.
    if (!image)
        return 0;
    // The mask drops the bits above the colour: 0xFF123456 becomes 0x123456.
    auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0x00FFFFFF;
    XDestroyImage(image);
    return pixel;
}

// The pixel at (column, row) of the rectangle is at row * width + column: with a width of 3,
// column 2 of row 1 is element 5. The result is empty when the image cannot be read.
std::vector<std::uint32_t> DesktopHands::Pixels(int x, int y, int width, int height) const
{
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0x00FFFFFF);
    }
    XDestroyImage(image);
    return pixels;
}

void DesktopHands::MoveTo(int x, int y) const
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    XSync(m_display, False);
}

// The pointer goes there first, because a button event carries no position of its own. The button
// stays down until Release; releasing at another point makes a drag.
void DesktopHands::Press(int x, int y) const
{
    MoveTo(x, y);
    XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
    XSync(m_display, False);
}

void DesktopHands::Release(int x, int y) const
{
    MoveTo(x, y);
    XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
    XSync(m_display, False);
}

void DesktopHands::Click(int x, int y) const
{
    Press(x, y);
    Release(x, y);
}

// The key stays down until KeyUp is called with the same name, so that other keys can be pressed
// meanwhile.
void DesktopHands::KeyDown(const std::string& key) const
{
    KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XSync(m_display, False);
}

void DesktopHands::KeyUp(const std::string& key) const
{
    KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(key.c_str()));
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XSync(m_display, False);
}

void DesktopHands::Type(const std::string& text) const
{
    // The key of each character, and whether Shift goes with it.
    static const std::string kShifted = "~!@#$%^&*()_+{}|:\"<>?";
    // Paired with the string above by position, so both must keep the same length and order: '@'
    // is at index 2 there, and index 2 here is '2'.
    static const std::string kUnshifted = "`1234567890-=[]\\;',./";
    for (char c : text) {
        char key = c;
        bool shift = false;
        if (c >= 'A' && c <= 'Z') {
            key = static_cast<char>(c - 'A' + 'a');
            shift = true;
        } else if (std::size_t at = kShifted.find(c); at != std::string::npos) {
            key = kUnshifted[at];
            shift = true;
        }
        // The key symbols of printable ASCII are the characters' codes.
        KeyCode code = XKeysymToKeycode(m_display, static_cast<KeySym>(static_cast<unsigned char>(key)));
        KeyCode shift_code = XKeysymToKeycode(m_display, XStringToKeysym("Shift_L"));
        // Shift goes down before the key and up after it, for each character anew, so that it
        // never reaches into the next one: "Ab" holds it for the 'a' key only.
        if (shift)
            XTestFakeKeyEvent(m_display, shift_code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shift_code, False, CurrentTime);
        XSync(m_display, False);
    }
}

void DesktopHands::FocusNowhere() const
{
    // With the focus on None the server discards key events until a new focus is set.
    XSetInputFocus(m_display, None, RevertToNone, CurrentTime);
    XSync(m_display, False);
}

void DesktopHands::FocusUnderPointer() const
{
    XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

// Only asks: the message goes to the client that created the window, and that program decides
// whether to close it.
void DesktopHands::Close(unsigned long window) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib read the data as longs, which is why the values go into data.l.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

// Any window of a client will do: the server closes the whole connection of the client that
// created it, and not just this window.
void DesktopHands::KillClientOf(unsigned long window) const
{
    XKillClient(m_display, window);
    XSync(m_display, False);
}

}
