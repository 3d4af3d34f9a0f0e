#pragma once

#include "platform/core/WideString.h"
#include "ui/PictureBase.h"

namespace launcher::ui {

// A picture file drawn through the host's picture kit. A file that is
// missing or cannot be decoded leaves the picture invalid: it then draws
// nothing, and its owner goes on without it.
class Picture : public PictureBase {
public:
    Picture() = default;
    ~Picture() override;

    bool Load(int type, LPCWSTR path) override;
    bool Draw(HDC hdc) override;
    bool CreateImage() override;
    void DestroyImage() override;
};

// Loads a BMP picture (whatever its result), places it on the rectangle and
// shows it: how every control sets up its own pictures.
void PlacePicture(Picture& picture, const ce::WString& path, const RECT& rect);

}
