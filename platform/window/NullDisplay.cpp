#include "platform/window/NullDisplay.h"

#include "platform/core/LastError.h"

namespace ce {

HWND NullDisplay::NewWindowHandle(bool)
{
    return reinterpret_cast<HWND>(m_next.fetch_add(4));
}

bool NullDisplay::PostToForeign(HWND, UINT, WPARAM, LPARAM)
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

bool NullDisplay::SendToForeign(HWND, UINT, WPARAM, LPARAM, DWORD, LRESULT* result)
{
    if (result)
        *result = 0;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

bool NullDisplay::SetForeignForeground(HWND)
{
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

}
