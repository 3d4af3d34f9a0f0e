/*
 * Turns command-line words into a window handle and a message number. Finding a window takes two
 * steps: TakeTarget checks and stores the options without touching the display, and FindTarget
 * does the lookup later, so a command can check its other words in between. The resulting Target
 * carries a description that callers put in their error messages. ParseMessage stands apart from
 * both and settles the different spellings of a message in a fixed order.
 */
#include "WindowTargets.h"

#include "terminal/TerminalDisplay.h"

#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"

#include <cctype>
#include <cstdint>

namespace termctl {

namespace {

struct NamedMessage {
    const char* name;
    UINT message;
};

// Names are compared exactly, case included. A name absent from this table is not an error:
// ParseMessage registers it and returns that number, so a standard message gets its standard
// number by name only if it is listed here.
const NamedMessage kStandardMessages[] = {
    { "WM_NULL", WM_NULL },
    { "WM_CREATE", WM_CREATE },
    { "WM_DESTROY", WM_DESTROY },
    { "WM_ACTIVATE", WM_ACTIVATE },
    { "WM_PAINT", WM_PAINT },
    { "WM_CLOSE", WM_CLOSE },
    { "WM_QUIT", WM_QUIT },
    { "WM_SHOWWINDOW", WM_SHOWWINDOW },
    { "WM_SETTINGCHANGE", WM_SETTINGCHANGE },
    { "WM_COPYDATA", WM_COPYDATA },
    { "WM_KEYDOWN", WM_KEYDOWN },
    { "WM_KEYUP", WM_KEYUP },
    { "WM_COMMAND", WM_COMMAND },
    { "WM_TIMER", WM_TIMER },
    { "WM_LBUTTONDOWN", WM_LBUTTONDOWN },
    { "WM_LBUTTONUP", WM_LBUTTONUP },
    { "WM_USER", WM_USER },
    { "WM_APP", WM_APP },
};

// Accepts letters, digits and underscores, not starting with a digit, so "0x10" is left to be read
// as a number. The casts are needed because the character tests are undefined for negative char
// values.
bool IsName(const std::string& text)
{
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

}

TargetQuery TakeTarget(Arguments& arguments)
{
    TargetQuery query;
    query.handle = arguments.Option("--hwnd");
    query.class_name = arguments.Option("--class");
    query.title = arguments.Option("--title");
    if (query.handle && (query.class_name || query.title))
        throw UsageError("give --hwnd or --class/--title, not both");
    if (!query.handle && !query.class_name && !query.title)
        throw UsageError("name the window with --hwnd H, --class C or --title T");
    if (query.handle) {
        // The number is only checked here, and FindTarget parses the same text again. Zero is
        // refused because it would be a null handle.
        long long value = ParseInteger(*query.handle, "--hwnd");
        if (value <= 0 || value > 0xFFFFFFFFLL)
            throw UsageError("--hwnd must be a window handle");
    }
    return query;
}

Target FindTarget(const TargetQuery& query)
{
    // The bindings follow the declaration order of TargetQuery. All three fields have the same
    // type, so reordering them there would swap them here without a compile error.
    const auto& [handle, class_name, title] = query;
    Target target;
    if (handle) {
        terminal::TerminalDisplay::Require();
        long long value = ParseInteger(*handle, "--hwnd");
        target.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
        target.description = "window " + *handle;
        if (!IsWindow(target.hwnd))
            throw NotFound("no window " + *handle);
        return target;
    }
    target.hwnd = terminal::TerminalDisplay::Find(class_name, title);
    target.description = "window " + terminal::TerminalDisplay::HandleText(target.hwnd);
    return target;
}

UINT ParseMessage(const std::string& text)
{
    // Tried before the name test, which the plus sign would fail. "WM_USER+5" gives 0x0400 + 5 =
    // 0x0405.
    for (const char* base : { "WM_USER+", "WM_APP+" }) {
        std::string prefix(base);
        if (text.rfind(prefix, 0) == 0) {
            long long offset = ParseInteger(text.substr(prefix.size()), "MSG");
            UINT start = prefix == "WM_USER+" ? WM_USER : WM_APP;
            if (offset < 0 || offset > 0xFFFF)
                throw UsageError("MSG \"" + text + "\" is out of range");
            return start + static_cast<UINT>(offset);
        }
    }
    for (const NamedMessage& named : kStandardMessages) {
        if (text == named.name)
            return named.message;
    }
    if (IsName(text)) {
        ce::WString name = ce::WideFromUtf8(text);
        return RegisterWindowMessageW(name.c_str());
    }
    long long value = ParseInteger(text, "MSG");
    if (value < 0 || value > 0xFFFFFFFFLL)
        throw UsageError("MSG \"" + text + "\" is out of range");
    return static_cast<UINT>(value);
}

}
