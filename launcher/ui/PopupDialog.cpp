#include "ui/PopupDialog.h"

#include "base/MessageCatalogue.h"
#include "platform/gdi/GdiApi.h"
#include "platform/window/WindowApi.h"
#include "ui/ResourcePaths.h"
#include "ui/SelectedFont.h"

#include <cstring>

namespace launcher::ui {

namespace {

// Main-window pixels.
constexpr RECT kBackground { 61, 62, 739, 418 };
constexpr RECT kIcon { 155, 119, 269, 264 };
constexpr RECT kText { 294, 115, 718, 235 };
constexpr RECT kNoButtonRect { 0, 0, 0, 0 };
constexpr RECT kOkAloneRect { 313, 305, 487, 380 };
constexpr RECT kOkBesideNoRect { 177, 305, 351, 380 };
constexpr RECT kNoRect { 449, 305, 623, 380 };
constexpr COLORREF kTextColour = RGB(255, 255, 255);

constexpr const WCHAR kFontFace[] = u"모리스_으뜸b";

// The messages that carry a screen code in wParam.
bool IsScreenMessage(UINT message)
{
    return message == WM_SCREEN_REQUEST || message == WM_SCREEN_STATE || message == WM_SCREEN_NOTIFY;
}

LOGFONTW TextFont()
{
    LOGFONTW font {};
    font.lfHeight = 33;
    // A tenth of a degree, as the popup has always asked; text is laid out
    // horizontally all the same.
    font.lfEscapement = 1;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = JOHAB_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    std::memcpy(font.lfFaceName, kFontFace, sizeof kFontFace);
    return font;
}

void Place(ImageButton& button, const RECT& rect, int shown)
{
    PlaceControl(button, rect);
    button.SetShown(shown);
}

}

PopupDialog::PopupDialog()
    : m_font(TextFont())
{
}

PopupDialog::~PopupDialog()
{
    DestroyParts();
}

bool PopupDialog::CreateParts()
{
    m_background = MakePart<Picture>();
    if (!m_background)
        return false;
    m_icon = MakePart<Picture>();
    if (!m_icon)
        return false;
    m_ok_button = MakePart<ImageButton>();
    if (!m_ok_button)
        return false;
    m_no_button = MakePart<ImageButton>();
    return m_no_button != nullptr;
}

void PopupDialog::DestroyParts()
{
    m_background.reset();
    m_icon.reset();
    m_ok_button.reset();
    m_no_button.reset();
}

bool PopupDialog::Create(HWND owner)
{
    if (!CreateParts())
        return false;
    m_owner = owner;
    PlacePicture(*m_background, FlashPath(pictures::kPopupBackground), kBackground);
    PlacePicture(*m_icon, FlashPath(pictures::kPopupIcon), kIcon);
    // Neither button has a third picture: the flash root names none. Both
    // wait hidden for a layout.
    m_ok_button->Setup(owner, Push, FlashPath(pictures::kPopupOk).c_str(), FlashPath(pictures::kPopupOkPressed).c_str(),
        FlashPath().c_str());
    m_ok_button->SetCommandId(static_cast<int>(ITEM_CMD_POPUP_OK));
    m_ok_button->SetShown(0);
    m_no_button->Setup(owner, Push, FlashPath(pictures::kPopupNo).c_str(), FlashPath(pictures::kPopupNoPressed).c_str(),
        FlashPath().c_str());
    m_no_button->SetCommandId(static_cast<int>(ITEM_CMD_POPUP_NO));
    m_no_button->SetShown(0);

    SendMessageW(m_owner, WM_SCREEN_STATE, SCREEN_REPAINT, reinterpret_cast<LPARAM>(&m_rect));
    return true;
}

void PopupDialog::SetButtonLayout(LPARAM layout)
{
    if (!m_ok_button || !m_no_button)
        return;
    switch (layout) {
    case POPUP_BUTTONS_OK:
        Place(*m_ok_button, kOkAloneRect, 1);
        Place(*m_no_button, kNoButtonRect, 0);
        break;
    case POPUP_BUTTONS_OK_NO:
        Place(*m_ok_button, kOkBesideNoRect, 1);
        Place(*m_no_button, kNoRect, 1);
        break;
    default:
        Place(*m_ok_button, kNoButtonRect, 0);
        Place(*m_no_button, kNoButtonRect, 0);
        break;
    }
}

bool PopupDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_shown)
        return false;
    // The text code travels in a screen message only. A tap hands over its
    // key flags in wParam and its point in lParam, and the flags of a tap
    // with both buttons and Shift read as the text code: its point must
    // never be taken for the text's address.
    if (wParam == SCREEN_POPUP_TEXT && IsScreenMessage(message)) {
        // Inside the launcher lParam points at the sender's text, which
        // lives only for the send: keep a copy.
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        m_text = text ? ce::WString(text) : ce::WString();
        SendMessageW(m_owner, WM_SCREEN_STATE, SCREEN_REPAINT, 0);
        return true;
    }
    if (wParam == SCREEN_POPUP_BUTTONS)
        SetButtonLayout(lParam);
    if (m_ok_button)
        m_ok_button->HandleMessage(message, wParam, lParam);
    if (m_no_button)
        m_no_button->HandleMessage(message, wParam, lParam);
    return true;
}

bool PopupDialog::Paint(HDC hdc)
{
    if (!m_shown)
        return false;
    if (!m_background)
        return false;
    m_background->Draw(hdc);
    if (!m_icon)
        return false;
    m_icon->Draw(hdc);
    if (!m_ok_button)
        return false;
    m_ok_button->Paint(hdc);
    if (!m_no_button)
        return false;
    m_no_button->Paint(hdc);

    SelectedFont font(hdc, m_font);
    SetTextColor(hdc, kTextColour);
    SetBkMode(hdc, TRANSPARENT);
    RECT area = kText;
    DrawTextW(hdc, m_text.c_str(), -1, &area, DT_WORDBREAK);
    return true;
}

}
