/*
 * Gives out window handles for a process without a display, fails posts, sends and foreground
 * requests to other processes' windows, and fills the parts a caller leaves out with null ones.
 */
#include "platform/window/NullDisplay.h"

#include "platform/core/LastError.h"

namespace ce {

HWND NullScreen::NewWindowHandle(bool)
{
    // fetch_add returns the old value, so the first handles are 0x00010000 and 0x00010004; being
    // atomic, it gives no two threads the same one.
    return reinterpret_cast<HWND>(m_next.fetch_add(4));
}

bool NullForeignWindows::Post(HWND, UINT, WPARAM, LPARAM)
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

bool NullForeignWindows::Send(HWND, UINT, WPARAM, LPARAM, DWORD, LRESULT* result)
{
    if (result)
        *result = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

bool NullForeignWindows::SetForeground(HWND)
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

NullDisplay::NullDisplay(std::unique_ptr<DisplayScreen> screen, std::unique_ptr<ForeignWindows> foreign,
    std::unique_ptr<MessageBoxDisplay> boxes, std::unique_ptr<DisplayStacking> stacking)
    : m_screen(screen ? std::move(screen) : std::make_unique<NullScreen>())
    , m_stacking(stacking ? std::move(stacking) : std::make_unique<NullStacking>())
    , m_foreign(foreign ? std::move(foreign) : std::make_unique<NullForeignWindows>())
    , m_boxes(boxes ? std::move(boxes) : std::make_unique<NullMessageBoxes>())
{
}

}
