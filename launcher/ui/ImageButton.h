#pragma once

#include "ui/ButtonBase.h"
#include "ui/Picture.h"

#include <array>
#include <memory>

namespace launcher::ui {

// How a button reacts to taps and which of its pictures it shows.
enum ButtonMode : int {
    Push = 0,     // picture 2 while pressed; a release on it clicks
    Toggle = 1,   // a release on it flips between pictures 1 and 2 and clicks
    Selected = 2, // always picture 2, no taps
    Disabled = 3, // always picture 3, no taps
};

// A button drawn from up to three pictures that follows a tap (press, then
// release) and, on a complete one, plays the click sound and has the
// program controller carry out its command id. It draws no text.
class ImageButton : public ButtonBase {
public:
    // State values: normal, pressed (or on), disabled.
    static constexpr int kNormal = 0;
    static constexpr int kPressed = 1;
    static constexpr int kDisabledState = 2;
    // A path field holds this many characters and a terminator; a longer
    // path is cut to the field.
    static constexpr int kPathLength = 127;

    ImageButton() = default;
    ~ImageButton() override;

    bool Create(HWND owner) override;
    bool Paint(HDC hdc) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Places the pictures on the button too.
    void SetRect(int x, int y, int width, int height) override;
    bool CreateParts() override;
    void DestroyParts() override;
    bool HitTest(int x, int y) override;
    void OnClick() override;
    virtual bool SetPictures(HWND owner, LPCWSTR path1, LPCWSTR path2, LPCWSTR path3);

    // The mode, the state it starts in and the pictures; a picture the
    // button never shows may be given a path that names no picture.
    bool Setup(HWND owner, int mode, LPCWSTR path1, LPCWSTR path2, LPCWSTR path3);
    // Sets the state without repainting; the owner repaints.
    void SetState(int state) { m_state = state; }
    int GetState() const { return m_state; }

private:
    // The picture that mode and state show, or null for none; false for a
    // mode the button does not know.
    bool ChoosePicture(Picture*& picture) const;
    void InvalidateButton();

    std::array<std::unique_ptr<Picture>, 3> m_pictures;
    int m_state { kNormal };
    int m_mode { Push };
    WCHAR m_paths[3][kPathLength] {};
    int m_pressed { 0 };
};

}
