/*
 * Finds the terminal's windows by walking the X window tree and testing each window for the class
 * property. `TopLevels` walks down from the root, `TopLevelOf` climbs up from a given window, and
 * both use `ClientBelow` to look inside a window manager's frame. `Describe` reads the properties
 * of one window, and `Find` joins it with `TopLevels` to search by class and title. Nothing is
 * kept between calls, so every answer comes from fresh requests to the server.
 */
#include "platform/x11/WindowDirectory.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

namespace ce {

namespace {

// Frames of window managers nest the client a level or two down.
constexpr int kFrameDepth = 3;

}

WindowDirectory::WindowDirectory(XConnection& connection)
    : m_connection(connection)
{
}

// Asks for zero bytes of the property, so no text is transferred: the server still reports the
// property's type, and a type of None means that the window has no such property.
bool WindowDirectory::IsTerminalWindow(::Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(m_connection.display(), window, m_connection.atoms().w32_class, 0, 0, False,
        AnyPropertyType, &type, &format, &count, &left, &data);
    if (data)
        XFree(data);
    return status == Success && type != None;
}

::Window WindowDirectory::ClientBelow(::Window frame, int depth)
{
    // Ends the recursion. A call with depth 3 looks at the frame's children, their children and
    // one level more, then gives up.
    if (depth == 0)
        return None;
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_connection.display(), frame, &root, &parent, &children, &count))
        return None;
    ::Window found = None;
    // Counts down because the server lists the bottom-most child first, so the top-most match
    // wins. A whole subtree is searched before the next sibling.
    for (unsigned int i = count; i-- > 0 && found == None;) {
        if (IsTerminalWindow(children[i]))
            found = children[i];
        else
            found = ClientBelow(children[i], depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<::Window> WindowDirectory::TopLevels()
{
    // Windows may vanish during the walk; their requests fail harmlessly.
    XErrorTrap trap(m_connection.display());
    std::vector<::Window> windows;
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_connection.display(), m_connection.root(), &root, &parent, &children, &count)) {
        // The server lists children bottom-most first.
        for (unsigned int i = count; i-- > 0;) {
            ::Window window = IsTerminalWindow(children[i]) ? children[i] : ClientBelow(children[i], kFrameDepth);
            // A child of the root adds at most one window, and one without a terminal window
            // inside adds nothing.
            if (window != None)
                windows.push_back(window);
        }
        if (children)
            XFree(children);
    }
    trap.Failed();
    return windows;
}

::Window WindowDirectory::TopLevelOf(::Window window)
{
    // The window may vanish during the walk; its requests fail harmlessly.
    XErrorTrap trap(m_connection.display());
    ::Window current = window;
    ::Window below_root = None;
    // Climbs until it meets a terminal window, the root or a failed request, remembering the last
    // window below the root. From a title bar B in frame F it goes B, F, root; F is then searched
    // downwards for the client. A failed request leaves None, which is also the result.
    while (current != None && current != m_connection.root() && !IsTerminalWindow(current)) {
        below_root = current;
        ::Window root = None;
        ::Window parent = None;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_connection.display(), current, &root, &parent, &children, &count))
            parent = None;
        if (children)
            XFree(children);
        current = parent;
    }
    // Starting at the root itself leaves `below_root` as None, so the root belongs to no window.
    if (current == m_connection.root())
        current = below_root == None ? None : ClientBelow(below_root, kFrameDepth);
    trap.Failed();
    return current;
}

std::optional<TerminalWindow> DescribeFromProperties(::Window window, const std::optional<std::string>& class_name,
    const std::optional<std::string>& title, const std::optional<unsigned long>& pid)
{
    // Only a missing class rejects the window; a missing title reads as empty text and a missing
    // pid as 0.
    if (!class_name)
        return std::nullopt;
    TerminalWindow described;
    described.window = window;
    described.class_name = WideFromUtf8(*class_name);
    described.title = title ? WideFromUtf8(*title) : WString();
    described.pid = pid ? static_cast<DWORD>(*pid) : 0;
    return described;
}

std::optional<TerminalWindow> WindowDirectory::Describe(::Window window)
{
    XErrorTrap trap(m_connection.display());
    auto class_name = m_connection.ReadText(window, m_connection.atoms().w32_class);
    auto title = m_connection.ReadText(window, m_connection.atoms().w32_title);
    auto pid = m_connection.ReadCardinal(window, m_connection.atoms().w32_pid);
    trap.Failed();
    return DescribeFromProperties(window, class_name, title, pid);
}

::Window WindowDirectory::Find(
    std::optional<WString> class_name, std::optional<WString> title, const std::function<bool(::Window)>& skip)
{
    for (::Window window : TopLevels()) {
        if (skip(window))
            continue;
        // The window may have gone since `TopLevels` listed it; it then has no class to read and
        // is passed over.
        auto described = Describe(window);
        if (!described)
            continue;
        if (class_name && !EqualsIgnoreCase(described->class_name, *class_name))
            continue;
        if (title && !EqualsIgnoreCase(described->title, *title))
            continue;
        return window;
    }
    return None;
}

}
