#include "ui/ScreenManager.h"

#include "base/MessageCatalogue.h"
#include "platform/window/WindowApi.h"

#include <new>

namespace launcher::ui {

namespace {

std::unique_ptr<ScreenManager> g_instance;

// Where each screen lies in the main window.
constexpr RECT kHomeScreen { 0, 0, 800, 480 };
constexpr RECT kPopup { 61, 62, 739, 418 };

}

ScreenManager* ScreenManager::Instance()
{
    if (!g_instance)
        g_instance.reset(new (std::nothrow) ScreenManager());
    return g_instance.get();
}

void ScreenManager::Release()
{
    g_instance.reset();
}

ScreenManager::~ScreenManager() = default;

bool ScreenManager::SetMainWindow(HWND mainWindow)
{
    m_main_window = mainWindow;
    return true;
}

void ScreenManager::Paint(HDC hdc)
{
    // The home screen copies its whole frame; the popup draws over it.
    if (m_home_screen)
        m_home_screen->Paint(hdc);
    if (m_popup)
        m_popup->Paint(hdc);
}

bool ScreenManager::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A screen closed while one of its own operations runs further up the
    // stack (a click waiting for another program, which meanwhile sends a
    // close request) must outlive that operation: it leaves its slot at
    // once and is deleted when the outermost message is done.
    ++m_handling_depth;
    if (message == WM_SCREEN_REQUEST || message == WM_SCREEN_STATE) {
        switch (wParam) {
        case SCREEN_OPEN:
            OpenScreen(lParam);
            break;
        case SCREEN_CLOSE:
            CloseScreen(lParam);
            break;
        case SCREEN_REPAINT:
            InvalidateRect(m_main_window, reinterpret_cast<const RECT*>(lParam), TRUE);
            break;
        default:
            break;
        }
    }
    // The screen opened above already gets the message that opened it.
    if (m_popup)
        m_popup->HandleMessage(message, wParam, lParam);
    else if (m_home_screen)
        m_home_screen->HandleMessage(message, wParam, lParam);
    if (--m_handling_depth == 0)
        m_closed.clear();
    return true;
}

template <typename Screen>
void ScreenManager::Open(std::unique_ptr<Screen>& slot, int x, int y, int width, int height)
{
    if (slot)
        return;
    // Stored before it is created: its creation asks for a repaint that
    // comes back here and must find it.
    slot.reset(new (std::nothrow) Screen());
    if (!slot)
        return;
    Screen& screen = *slot;
    screen.SetRect(x, y, width, height);
    screen.SetShown(1);
    screen.Create(m_main_window);
}

void ScreenManager::OpenScreen(LPARAM screenId)
{
    switch (screenId) {
    case SCREEN_ID_HOME:
        Open(m_home_screen, kHomeScreen.left, kHomeScreen.top, kHomeScreen.right - kHomeScreen.left,
            kHomeScreen.bottom - kHomeScreen.top);
        break;
    case SCREEN_ID_POPUP:
        Open(m_popup, kPopup.left, kPopup.top, kPopup.right - kPopup.left, kPopup.bottom - kPopup.top);
        break;
    default:
        break;
    }
}

template <typename Screen>
void ScreenManager::Close(std::unique_ptr<Screen>& slot)
{
    if (!slot)
        return;
    // What the screen covered is painted again, by whatever lies below.
    const RECT covered { slot->GetX(), slot->GetY(), slot->GetX() + slot->GetWidth(),
        slot->GetY() + slot->GetHeight() };
    InvalidateRect(m_main_window, &covered, TRUE);
    if (m_handling_depth > 0)
        m_closed.push_back(std::move(slot));
    slot.reset();
}

void ScreenManager::CloseScreen(LPARAM screenId)
{
    switch (screenId) {
    case SCREEN_ID_HOME:
        Close(m_home_screen);
        break;
    case SCREEN_ID_POPUP:
        Close(m_popup);
        break;
    default:
        break;
    }
}

}
