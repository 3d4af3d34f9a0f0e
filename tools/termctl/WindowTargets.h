#pragma once

#include "CommandLine.h"

#include "platform/window/WindowTypes.h"

#include <string>

namespace termctl {

// A window named by --hwnd H, or by --class C and/or --title T (without
// regard to case, hidden windows too); NotFound when there is none.
// The options are taken first, the window looked for once every other
// word has proved right.
struct TargetQuery {
    std::optional<std::string> handle;
    std::optional<std::string> class_name;
    std::optional<std::string> title;
};
TargetQuery TakeTarget(Arguments& arguments);

struct Target {
    HWND hwnd { nullptr };
    std::string description;
};
Target FindTarget(const TargetQuery& query);

// A message: a number (decimal or 0x...), WM_USER+N or WM_APP+N, a
// standard name (WM_CLOSE, WM_COMMAND, ...), or any other name, which is
// registered (RegisterWindowMessageW) as the programs of the terminal do.
UINT ParseMessage(const std::string& text);

}
