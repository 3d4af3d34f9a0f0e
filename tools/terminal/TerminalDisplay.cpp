/*
 * Joins the X display on demand and looks windows up by class and title. Find() calls Require()
 * itself, so it can be the first call a tool makes, and its NotFound carries the text of
 * DescribeSearch().
 */
#include "TerminalDisplay.h"

#include "Failures.h"

#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"

#include <cstdint>

namespace terminal {

void TerminalDisplay::Require()
{
    if (ce::X11Display::Installed() || ce::X11Display::InstallIfAvailable())
        return;
    throw Failure("cannot open the X display (is DISPLAY set and the server running?)");
}

HWND TerminalDisplay::Find(const std::optional<std::string>& class_name, const std::optional<std::string>& title)
{
    Require();
    ce::WString wide_class = class_name ? ce::WideFromUtf8(*class_name) : ce::WString();
    ce::WString wide_title = title ? ce::WideFromUtf8(*title) : ce::WString();
    // To FindWindowW a null pointer means any class or any title, while an empty string is a name
    // to be matched. The choice therefore hangs on whether the optional has a value, not on
    // whether its text is empty.
    HWND hwnd = FindWindowW(class_name ? wide_class.c_str() : nullptr, title ? wide_title.c_str() : nullptr);
    if (!hwnd)
        throw NotFound(DescribeSearch(class_name, title));
    return hwnd;
}

std::string TerminalDisplay::DescribeSearch(
    const std::optional<std::string>& class_name, const std::optional<std::string>& title)
{
    std::string text = "no window";
    if (class_name)
        text += " of class \"" + *class_name + "\"";
    if (class_name && title)
        text += " and";
    if (title)
        text += " titled \"" + *title + "\"";
    return text;
}

std::string TerminalDisplay::HandleText(HWND hwnd)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(hwnd));
}

}
