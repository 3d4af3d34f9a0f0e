/*
 * Builds, composes and feeds messages to the home screen. Create makes the parts through
 * CreateParts, then loads, places and shows them from fixed rectangles and the DeviceSettings item
 * table. Paint draws them into a BackBuffer in stacking order and copies the result to the window.
 * HandleMessage keeps the antenna level that the next Paint uses and hands messages on to the
 * buttons. Nothing is painted or handled until the screen itself is shown.
 */
#include "ui/LauncherScreen.h"

#include "base/MessageCatalogue.h"
#include "platform/core/WideFormat.h"
#include "platform/gdi/GdiApi.h"
#include "platform/window/WindowApi.h"
#include "settings/DeviceSettings.h"
#include "ui/BackBuffer.h"
#include "ui/ResourcePaths.h"
#include "ui/SelectedFont.h"

#include <algorithm>
#include <cstring>

namespace launcher::ui {

using settings::DeviceSettings;
using settings::LauncherItem;

namespace {

// Main-window pixels; the screen covers the whole window, so its memory
// bitmap's coordinates are the window's.
constexpr RECT kBackground { 0, 0, 800, 480 };
constexpr RECT kLogo { 550, 0, 800, 100 };
constexpr RECT kAntenna { 40, 20, 105, 50 };
constexpr RECT kVolumeButton { 663, 414, 777, 463 };
// The right part of the volume button.
constexpr RECT kVolumeNumber { 711, 414, 776, 463 };
constexpr COLORREF kVolumeNumberColour = RGB(255, 165, 0);

constexpr const WCHAR kFontFace[] = u"모리스_으뜸b";

LOGFONTW VolumeNumberFont()
{
    LOGFONTW font {};
    // A positive height asks for the cell height; a negative one would mean the character height.
    font.lfHeight = 30;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = JOHAB_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    // The size is in bytes and takes in the terminator: seven characters and the zero make 16
    // bytes.
    std::memcpy(font.lfFaceName, kFontFace, sizeof kFontFace);
    return font;
}

}

LauncherScreen::LauncherScreen()
    : m_font(VolumeNumberFont())
{
}

LauncherScreen::~LauncherScreen()
{
    DestroyParts();
}

// Stops at the first picture that cannot be made; the parts made before it stay until DestroyParts
// or the next call replaces them.
bool LauncherScreen::CreateParts()
{
    m_background = MakePart<Picture>();
    if (!m_background)
        return false;
    m_logo = MakePart<Picture>();
    if (!m_logo)
        return false;
    for (auto& antenna : m_antenna) {
        antenna = MakePart<Picture>();
        if (!antenna)
            return false;
    }
    // The array is made even for an empty item table.
    m_item_button_count = std::max(DeviceSettings::Instance().ItemCount(), 0);
    m_item_buttons = MakeParts<ImageButton>(static_cast<std::size_t>(m_item_button_count));
    // Without the array the screen goes on with no item buttons; the zero count keeps the loops
    // off the null pointer.
    if (!m_item_buttons)
        m_item_button_count = 0;
    m_volume_button = MakePart<ImageButton>();
    return m_volume_button != nullptr;
}

void LauncherScreen::DestroyParts()
{
    m_background.reset();
    m_logo.reset();
    for (auto& antenna : m_antenna)
        antenna.reset();
    m_volume_button.reset();
    m_item_buttons.reset();
    m_item_button_count = 0;
}

bool LauncherScreen::Create(HWND owner)
{
    if (!CreateParts())
        return false;
    m_owner = owner;
    PlacePicture(*m_background, FlashPath(pictures::kHomeBackground), kBackground);
    PlacePicture(*m_logo, FlashPath(pictures::kLogo), kLogo);
    // The number in the file name is the index in m_antenna, 0 to 6, so Paint can pick the picture
    // by level.
    for (int level = 0; level < kAntennaLevels; ++level)
        PlacePicture(*m_antenna[level], FlashPath(pictures::kAntennaPrefix) + ce::FormatW(u"%d.bmp", level), kAntenna);

    DeviceSettings& settings = DeviceSettings::Instance();
    const LauncherItem* items = settings.Items();
    if (!items)
        return false;
    for (int j = 0; j < m_item_button_count; ++j) {
        const LauncherItem& item = items[j];
        ImageButton& button = m_item_buttons[j];
        // Setup comes before SetRect because it makes the button's pictures anew, and new pictures
        // have an empty rectangle.
        button.Setup(owner, item.enable == 0 ? Disabled : Push, item.respath1, item.respath2, item.respath3);
        button.SetRect(item.x, item.y, item.w, item.h);
        // A click hands this number to the program controller, so it must stay the item's index in
        // the table.
        button.SetCommandId(j);
        button.SetShown(1);
    }

    // The volume button has no third picture: the flash root names none.
    m_volume_button->Setup(owner, Toggle, FlashPath(pictures::kVolume).c_str(),
        FlashPath(pictures::kVolumeMute).c_str(), FlashPath().c_str());
    PlaceControl(*m_volume_button, kVolumeButton);
    m_volume_button->SetCommandId(static_cast<int>(ITEM_CMD_MUTE_TOGGLE));
    m_volume_button->SetShown(1);

    SendMessageW(m_owner, WM_SCREEN_STATE, SCREEN_REPAINT, reinterpret_cast<LPARAM>(&m_rect));
    return true;
}

bool LauncherScreen::Paint(HDC hdc)
{
    if (!m_shown)
        return false;
    BackBuffer buffer(hdc, GetWidth(), GetHeight());
    // The index is in range because the level starts at 0 and HandleMessage clamps it; the picture
    // itself may still be null.
    Picture* antenna = m_antenna[static_cast<std::size_t>(m_antenna_level)].get();
    if (!m_background || !m_logo || !antenna || !m_volume_button)
        return false;

    m_background->Draw(buffer.dc());
    m_logo->Draw(buffer.dc());
    antenna->Draw(buffer.dc());
    for (int j = 0; j < m_item_button_count; ++j)
        m_item_buttons[j].Paint(buffer.dc());
    // Read once per paint, so the picture and the number agree: 0 gives the mute picture with "0"
    // on it.
    const unsigned volume = DeviceSettings::Instance().GetVolume();
    // The button shows the mute picture exactly while the sound is off,
    // whatever its own toggling did since the last paint.
    m_volume_button->SetState(volume == 0 ? ImageButton::kPressed : ImageButton::kNormal);
    m_volume_button->Paint(buffer.dc());
    // Again, so that the indicator lies above any button over it.
    antenna->Draw(buffer.dc());
    DrawVolumeNumber(buffer.dc(), volume);

    BitBlt(hdc, m_rect.left, m_rect.top, GetWidth(), GetHeight(), buffer.dc(), 0, 0, SRCCOPY);
    return true;
}

void LauncherScreen::DrawVolumeNumber(HDC hdc, unsigned volume)
{
    SelectedFont font(hdc, m_font);
    SetTextColor(hdc, kVolumeNumberColour);
    SetBkMode(hdc, TRANSPARENT);
    // DrawTextW takes a writable rectangle, hence the copy. DT_VCENTER works only together with
    // DT_SINGLELINE.
    RECT area = kVolumeNumber;
    const ce::WString number = ce::FormatW(u"%d", volume);
    DrawTextW(hdc, number.c_str(), -1, &area, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

bool LauncherScreen::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A hidden screen takes no antenna level either; it keeps the last one it got while shown.
    if (!m_shown)
        return false;
    // A level of 9 is kept as 6 and one of -2 as 0.
    if (wParam == SCREEN_ANTENNA) {
        // There are seven pictures; a level beyond them shows the nearest.
        m_antenna_level = static_cast<int>(std::clamp<LPARAM>(lParam, 0, kAntennaLevels - 1));
        InvalidateRect(m_owner, nullptr, TRUE);
    }
    // No button ends the loop by taking the message: one pressed earlier must also see a release
    // elsewhere to drop its press.
    for (int j = 0; j < m_item_button_count; ++j)
        m_item_buttons[j].HandleMessage(message, wParam, lParam);
    if (m_volume_button)
        m_volume_button->HandleMessage(message, wParam, lParam);
    return true;
}

}
