/*
 * Finds and describes the terminal's windows by asking the server afresh each time. A window
 * counts as one of the terminal's when it carries the class property. TopLevels walks down from
 * the root through window managers' frames, TopLevelOf climbs up from a given window, and Find
 * lists, describes and compares until one matches. No answers are kept between calls, so a window
 * may vanish between two steps; a failed tree query then yields nothing for that branch instead of
 * ending the whole search.
 */
#include "platform/x11/WindowQuery.h"

#include "platform/x11/XConnection.h"

namespace ce {

WindowQuery::WindowQuery(XConnection& connection)
    : m_connection(connection)
{
}

bool WindowQuery::IsTerminalWindow(::Window window)
{
    return m_connection.HasProperty(window, m_connection.atoms().w32_class);
}

::Window WindowQuery::ClientBelow(::Window frame, int depth)
{
    // Depth is the number of levels still to open: from 3 it looks at children, grandchildren and
    // great-grandchildren, then gives up. This bounds the walk through windows of unrelated
    // programs.
    if (depth == 0)
        return None;
    auto tree = m_connection.QueryTree(frame);
    if (!tree)
        return None;
    for (auto child = tree->children.rbegin(); child != tree->children.rend(); ++child) {
        if (IsTerminalWindow(*child))
            return *child;
        if (::Window found = ClientBelow(*child, depth - 1); found != None)
            return found;
    }
    return None;
}

std::vector<::Window> WindowQuery::TopLevels(const std::function<bool(::Window)>& known)
{
    std::vector<::Window> windows;
    auto tree = m_connection.QueryTree(m_connection.root());
    if (!tree)
        return windows;
    // The server lists children bottom-most first.
    for (auto child = tree->children.rbegin(); child != tree->children.rend(); ++child) {
        ::Window window
            = (known && known(*child)) || IsTerminalWindow(*child) ? *child : ClientBelow(*child, kFrameDepth);
        if (window != None)
            windows.push_back(window);
    }
    return windows;
}

::Window WindowQuery::TopLevelOf(::Window window)
{
    ::Window current = window;
    ::Window below_root = None;
    // Climbs parent by parent and keeps the last window passed, so that on reaching the root,
    // below_root is the root's child holding the window.
    while (current != None && current != m_connection.root() && !IsTerminalWindow(current)) {
        below_root = current;
        auto tree = m_connection.QueryTree(current);
        current = tree ? tree->parent : None;
    }
    // No ancestor carried the class, but the window may be a frame or part of one, so its client
    // is sought downwards. Asked about the root itself, below_root is still None and so is the
    // answer.
    if (current == m_connection.root())
        current = below_root == None ? None : ClientBelow(below_root, kFrameDepth);
    return current;
}

std::optional<TerminalWindow> DescribeFromProperties(::Window window, const std::optional<std::string>& class_name,
    const std::optional<std::string>& title, const std::optional<unsigned long>& pid)
{
    if (!class_name)
        return std::nullopt;
    TerminalWindow described;
    described.window = window;
    described.class_name = WideFromUtf8(*class_name);
    described.title = title ? WideFromUtf8(*title) : WString();
    // A window without a process id is still described, with pid 0; only a missing class rules it
    // out.
    described.pid = pid ? static_cast<DWORD>(*pid) : 0;
    return described;
}

std::optional<TerminalWindow> WindowQuery::Describe(::Window window)
{
    auto class_name = m_connection.ReadText(window, m_connection.atoms().w32_class);
    auto title = m_connection.ReadText(window, m_connection.atoms().w32_title);
    auto pid = m_connection.ReadCardinal(window, m_connection.atoms().w32_pid);
    auto described = DescribeFromProperties(window, class_name, title, pid);
    // A class longer than a class of the device is none of the terminal's.
    if (described && described->class_name.size() > kMaxClass)
        return std::nullopt;
    return described;
}

::Window WindowQuery::Find(
    std::optional<WString> class_name, std::optional<WString> title, const std::function<bool(::Window)>& skip)
{
    for (::Window window : TopLevels()) {
        if (skip(window))
            continue;
        auto described = Describe(window);
        if (!described)
            continue;
        if (class_name && !EqualsIgnoreCase(described->class_name, *class_name))
            continue;
        // A longer title than any search may name matches none.
        if (title && (described->title.size() > kMaxTitle || !EqualsIgnoreCase(described->title, *title)))
            continue;
        return window;
    }
    return None;
}

}
