#pragma once

#include "platform/core/WideString.h"
#include "platform/gdi/Surface.h"
#include "platform/window/WindowTypes.h"

#include <memory>
#include <vector>

namespace ce {

// How a message box looks: a caption bar, the text and a row of buttons,
// drawn with the window system's own GDI so that Korean text renders as
// everywhere else. The buttons are those of the box's type, with the
// labels of the device.
class MessageBoxPicture {
public:
    struct Button {
        int answer { 0 };
        RECT rect {};
    };

    static MessageBoxPicture Draw(WStringView caption, WStringView text, UINT type, SIZE screen);

    const std::shared_ptr<Surface>& surface() const { return m_surface; }
    const std::vector<Button>& buttons() const { return m_buttons; }
    // Where the box sits on the screen: centred.
    RECT placement() const { return m_placement; }

    // The answer of the button under a point of the box, or 0.
    int AnswerAt(int x, int y) const;

    // The answers a box of this type offers, in the order shown.
    static std::vector<int> Answers(UINT type);

private:
    std::shared_ptr<Surface> m_surface;
    std::vector<Button> m_buttons;
    RECT m_placement {};
};

}
