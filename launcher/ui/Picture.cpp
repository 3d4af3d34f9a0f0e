/*
 * Keeps at most one decoded image, replaced at each Load, and draws it only while it is valid and
 * the picture is shown.
 */
#include "ui/Picture.h"

#include <new>

namespace launcher::ui {

Picture::~Picture()
{
    DestroyImage();
}

bool Picture::CreateImage()
{
    m_image.reset(new (std::nothrow) ce::Image());
    return m_image != nullptr;
}

bool Picture::Load(int type, LPCWSTR path)
{
    // The old image goes before the type is checked, so a refused load cannot leave it on view.
    if (!CreateImage())
        return false;
    if (type != kPictureBmp && type != kPictureJpeg && type != kPicturePng)
        return false;
    m_image->Load(path, type);
    return m_image->IsValid();
}

bool Picture::Draw(HDC hdc)
{
    if (!m_shown)
        return false;
    if (!m_image || !m_image->IsValid())
        return false;
    m_image->Draw(hdc, m_rect);
    return true;
}

void Picture::DestroyImage()
{
    if (m_image && m_image->IsValid())
        m_image->Destroy();
    m_image.reset();
}

void PlacePicture(Picture& picture, const ce::WString& path, const RECT& rect)
{
    picture.Load(kPictureBmp, path.c_str());
    // Edges become a size: 550 and 800 give a width of 250.
    picture.SetRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    picture.SetShown(1);
}

}
