#pragma once

#include "platform/window/WindowTypes.h"

#include <optional>
#include <string>

namespace terminal {

// The terminal's X display as a tool reaches it: the windows of the
// terminal's programs, found by class and title.
class TerminalDisplay {
public:
    // Joins the display named by DISPLAY unless this process has joined the
    // terminal's display already; Failure without one.
    static void Require();

    // The first window with that class and/or title (without regard to
    // case, hidden windows too); NotFound when there is none.
    static HWND Find(const std::optional<std::string>& class_name, const std::optional<std::string>& title);
    // "no window of class "C" and titled "T"".
    static std::string DescribeSearch(
        const std::optional<std::string>& class_name, const std::optional<std::string>& title);

    // The decimal form of a window handle, the same in every process.
    static std::string HandleText(HWND hwnd);
};

}
