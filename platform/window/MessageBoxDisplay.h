#pragma once

#include "platform/core/WideString.h"
#include "platform/window/WindowTypes.h"

namespace ce {

// Real message boxes for the modal loop of MessageBoxW, shown when no test
// policy answers; the display answers a box with
// MessageBoxPolicy::Answer(id, ...).
class MessageBoxDisplay {
public:
    virtual ~MessageBoxDisplay() = default;

    // False without a display: the headless default answers.
    virtual bool Show(int id, HWND owner, WStringView caption, WStringView text, UINT type) = 0;
    virtual void Hide(int id) = 0;
};

}
