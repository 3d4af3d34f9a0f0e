/*
 * Tests source, message and code in that order, so only screen messages from another process can
 * be refused or changed.
 */
#include "ui/ScreenMessageGuard.h"

#include "base/MessageCatalogue.h"

namespace launcher::ui {

bool AdmitScreenMessage(ce::MessageSource source, UINT message, WPARAM wParam, LPARAM& lParam)
{
    if (source != ce::MessageSource::OtherProcess)
        return true;
    if (message != WM_SCREEN_REQUEST && message != WM_SCREEN_STATE && message != WM_SCREEN_NOTIFY)
        return true;
    switch (wParam) {
    case SCREEN_POPUP_TEXT:
        return false;
    case SCREEN_REPAINT:
        // Zero reaches InvalidateRect as a null rectangle.
        lParam = 0;
        return true;
    default:
        return true;
    }
}

}
