#include "ui/ImageButton.h"

#include "base/ScopedHandle.h"
#include "platform/devices/Sound.h"
#include "platform/threads/ThreadApi.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"

#include <algorithm>

namespace launcher::ui {

namespace {

// Without a leading backslash, as the terminal has always named it.
constexpr const WCHAR* kClickSound = u"ResidentFlash\\Quilmet\\Launcher\\res\\Sound\\CALL_55.WAV";

// A click sound's own thread: it plays the sound to its end and touches
// nothing else, so several may play at once and none needs a lock.
DWORD PlayClickSound(LPVOID)
{
    PlaySoundW(kClickSound, nullptr, 0);
    return 0;
}

// Copies a path into a field, cut to the field and zero-terminated.
void CopyPath(WCHAR (&field)[ImageButton::kPathLength], LPCWSTR path)
{
    std::size_t length = 0;
    if (path) {
        while (length < ImageButton::kPathLength - 1 && path[length] != u'\0')
            ++length;
        std::copy(path, path + length, field);
    }
    std::fill(field + length, field + ImageButton::kPathLength, u'\0');
}

}

ImageButton::~ImageButton()
{
    DestroyParts();
}

bool ImageButton::Setup(HWND owner, int mode, LPCWSTR path1, LPCWSTR path2, LPCWSTR path3)
{
    m_mode = mode;
    switch (mode) {
    case Push:
    case Toggle:
        m_state = kNormal;
        break;
    case Selected:
        m_state = kPressed;
        break;
    case Disabled:
        m_state = kDisabledState;
        break;
    default:
        break;
    }
    return SetPictures(owner, path1, path2, path3);
}

bool ImageButton::SetPictures(HWND owner, LPCWSTR path1, LPCWSTR path2, LPCWSTR path3)
{
    CopyPath(m_paths[0], path1);
    CopyPath(m_paths[1], path2);
    CopyPath(m_paths[2], path3);
    return Create(owner);
}

bool ImageButton::CreateParts()
{
    DestroyParts();
    for (auto& picture : m_pictures) {
        picture = MakePart<Picture>();
        if (!picture)
            return false;
    }
    return true;
}

void ImageButton::DestroyParts()
{
    for (auto& picture : m_pictures)
        picture.reset();
}

bool ImageButton::Create(HWND owner)
{
    if (!CreateParts())
        return false;
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
        m_pictures[i]->Load(kPictureBmp, m_paths[i]);
        m_pictures[i]->SetShown(1);
    }
    m_owner = owner;
    return true;
}

// A button is placed after its pictures are made, and they all lie on it.
void ImageButton::SetRect(int x, int y, int width, int height)
{
    Control::SetRect(x, y, width, height);
    for (auto& picture : m_pictures) {
        if (picture)
            picture->SetRect(x, y, width, height);
    }
}

bool ImageButton::HitTest(int x, int y)
{
    return x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom;
}

bool ImageButton::ChoosePicture(Picture*& picture) const
{
    picture = nullptr;
    switch (m_mode) {
    case Push:
    case Toggle:
        if (m_state == kNormal)
            picture = m_pictures[0].get();
        else if (m_state == kPressed)
            picture = m_pictures[1].get();
        return true;
    case Selected:
        picture = m_pictures[1].get();
        return true;
    case Disabled:
        picture = m_pictures[2].get();
        return true;
    default:
        return false;
    }
}

bool ImageButton::Paint(HDC hdc)
{
    if (!m_shown)
        return false;
    Picture* picture = nullptr;
    if (!ChoosePicture(picture))
        return false;
    if (picture)
        picture->Draw(hdc);
    return true;
}

void ImageButton::InvalidateButton()
{
    InvalidateRect(m_owner, &m_rect, FALSE);
}

bool ImageButton::HandleMessage(UINT message, WPARAM, LPARAM lParam)
{
    if (!m_shown)
        return false;
    if (m_mode == Selected || m_mode == Disabled)
        return false;
    // Every message is read as a point, the screen messages too: one whose
    // value reads as a point off the button ends a pending press.
    const int x = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
    const int y = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
    if (!HitTest(x, y)) {
        if (m_pressed) {
            m_pressed = 0;
            if (m_mode == Push) {
                m_state = kNormal;
                InvalidateButton();
            }
        }
        return false;
    }
    switch (message) {
    case WM_LBUTTONDOWN:
        m_pressed = 1;
        if (m_mode != Push)
            return false;
        m_state = kPressed;
        InvalidateButton();
        return true;
    case WM_LBUTTONUP:
        if (!m_pressed)
            return false;
        if (m_mode == Push)
            m_state = kNormal;
        else if (m_mode == Toggle)
            m_state = m_state == kPressed ? kNormal : kPressed;
        else
            return false;
        InvalidateButton();
        // The press is over before the click: carrying out the command may
        // hand the owner further messages.
        m_pressed = 0;
        OnClick();
        return true;
    default:
        return true;
    }
}

void ImageButton::OnClick()
{
    // The tap goes on at once, whether or not the sound can be played.
    FileHandle thread(CreateThread(nullptr, 0, &PlayClickSound, nullptr, 0, nullptr));
    if (auto* controller = programs::ProgramController::Instance())
        controller->RunItem(static_cast<unsigned>(GetCommandId()));
}

}
