#pragma once

#include "platform/core/WideString.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ce {

class XConnection;

// What identifies a top-level window of a program of the terminal.
struct TerminalWindow {
    ::Window window { None };
    WString class_name;
    WString title;
    DWORD pid { 0 };
};

// What the properties another program put on its window say of it, as the
// server handed them over: none without a class, the mark of the
// terminal's windows; text that is not UTF-8 reads with replacement
// characters.
std::optional<TerminalWindow> DescribeFromProperties(::Window window, const std::optional<std::string>& class_name,
    const std::optional<std::string>& title, const std::optional<unsigned long>& pid);

// The top-level windows of the terminal's programs as the server has them
// now, found by the properties they carry: each question is a walk of the
// server's window tree. The stacking order of the server is the order of
// FindWindow; hidden (unmapped) windows are found too, which the window
// manager's client list would miss. WindowDirectory keeps the same from
// the server's events; this is for what it does not keep (the window in
// front, a window's place) and for when it holds too many windows to keep.
// Display thread only.
class WindowQuery {
public:
    // The longest class and title of a window of the terminal: a class
    // name of the device, and a title that any search may name.
    static constexpr std::size_t kMaxClass = 256;
    static constexpr std::size_t kMaxTitle = 512;

    explicit WindowQuery(XConnection& connection);

    // Top of the stack first. A child of the root that `known` says is a
    // window of the terminal (one of this process's own) is taken without
    // a question to the server.
    std::vector<::Window> TopLevels(const std::function<bool(::Window)>& known = {});
    // None for a window with no class, or one longer than a class of the
    // device.
    std::optional<TerminalWindow> Describe(::Window window);
    // The window of the terminal that `window` is, or lies in (a child of
    // it, or the frame a window manager put around it); None for others.
    ::Window TopLevelOf(::Window window);

    // The first window whose class and title (either may be absent) match
    // without regard to case, leaving out those `skip` names.
    ::Window Find(
        std::optional<WString> class_name, std::optional<WString> title, const std::function<bool(::Window)>& skip);

    bool IsTerminalWindow(::Window window);
    // Below a window manager's frame: the client window that carries the
    // marker.
    ::Window ClientBelow(::Window frame, int depth);
    // Frames of window managers nest the client a level or two down.
    static constexpr int kFrameDepth = 3;

private:
    XConnection& m_connection;
};

}
