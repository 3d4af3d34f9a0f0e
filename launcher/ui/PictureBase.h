#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/picture/Image.h"

#include <memory>

namespace launcher::ui {

// The imaging kit's format numbers that a picture may be loaded with. Every
// picture of the launcher is a BMP by name; the kit finds the real format
// when the file holds another.
constexpr int kPictureBmp = ce::Image::FormatBmp;
constexpr int kPictureJpeg = ce::Image::FormatJpeg;
constexpr int kPicturePng = ce::Image::FormatPng;

// One picture file, decoded once, and the rectangle of its owner's window
// it is drawn into. Placing and showing are common to every picture;
// loading and drawing belong to the kind of picture.
class PictureBase {
public:
    PictureBase() = default;
    virtual ~PictureBase() = default;
    PictureBase(const PictureBase&) = delete;
    PictureBase& operator=(const PictureBase&) = delete;

    virtual bool Load(int type, LPCWSTR path) = 0;
    virtual bool Draw(HDC hdc) = 0;
    virtual void SetRect(int x, int y, int width, int height);
    virtual int GetX() const { return m_rect.left; }
    virtual int GetY() const { return m_rect.top; }
    virtual int GetWidth() const { return m_rect.right - m_rect.left; }
    virtual int GetHeight() const { return m_rect.bottom - m_rect.top; }
    virtual void SetShown(int shown) { m_shown = shown; }
    // One of every picture's operations as the device's pictures had them;
    // Draw reads the flag itself.
    virtual int IsShown() const { return m_shown; }
    virtual bool CreateImage() = 0;
    virtual void DestroyImage() = 0;

protected:
    std::unique_ptr<ce::Image> m_image;
    RECT m_rect {};
    int m_shown { 0 };
};

}
