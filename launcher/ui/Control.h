#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/window/WindowTypes.h"

#include <memory>
#include <new>
#include <utility>

namespace launcher::ui {

// The base of every widget and screen: a rectangle in the client area of an
// owner window that paints itself when that window paints and reacts to the
// window messages handed on to it. A control that is not shown neither
// paints nor reacts. Controls own their parts (pictures, child controls)
// and make them in CreateParts, from Create.
class Control {
public:
    Control() = default;
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual bool Create(HWND owner) = 0;
    virtual bool Paint(HDC hdc) = 0;
    // The message's numbers exactly as the owner window received them.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void SetRect(int x, int y, int width, int height);
    virtual int GetX() const { return m_rect.left; }
    virtual int GetY() const { return m_rect.top; }
    virtual int GetWidth() const { return m_rect.right - m_rect.left; }
    virtual int GetHeight() const { return m_rect.bottom - m_rect.top; }
    virtual void SetShown(int shown) { m_shown = shown; }
    // The flag and the tag belong to every control's operations as the
    // device's controls had them, in their place in this table, though no
    // widget here reads the flag through them or uses the tag.
    virtual int IsShown() const { return m_shown; }
    virtual void SetTag(int tag) { m_tag = tag; }
    virtual int GetTag() const { return m_tag; }
    virtual bool CreateParts() = 0;
    virtual void DestroyParts() = 0;

protected:
    // A part, or null when it cannot be allocated: a control that cannot
    // make its parts stays without them instead of failing its creator.
    template <typename Part>
    static std::unique_ptr<Part> MakePart()
    {
        return std::unique_ptr<Part>(new (std::nothrow) Part());
    }
    template <typename Part>
    static std::unique_ptr<Part[]> MakeParts(std::size_t count)
    {
        return std::unique_ptr<Part[]>(new (std::nothrow) Part[count]);
    }

    HWND m_owner { nullptr };
    RECT m_rect {};
    int m_tag { 0 };
    int m_shown { 0 };
};

// Sets a control's rectangle from a RECT.
inline void PlaceControl(Control& control, const RECT& rect)
{
    control.SetRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

}
