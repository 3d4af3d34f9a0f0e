#pragma once

#include "platform/core/HandleMap.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Surface.h"
#include "platform/gdi/SystemColors.h"

#include <memory>
#include <mutex>

namespace ce {

class FontInstance;

// What an HGDIOBJ names. Objects are shared: a DC keeps what is selected
// into it alive, so deleting a handle too early never frees pixels that
// are still drawn into.
class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual DWORD Type() const = 0;
};

class BitmapObject : public GdiObject {
public:
    BitmapObject(int width, int height)
        : m_surface(std::make_shared<Surface>(width, height))
    {
    }
    DWORD Type() const override { return OBJ_BITMAP; }
    const std::shared_ptr<Surface>& surface() const { return m_surface; }

    // A bitmap is selected into at most one memory DC at a time.
    bool selected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }

private:
    std::shared_ptr<Surface> m_surface;
    bool m_selected { false };
};

class BrushObject : public GdiObject {
public:
    explicit BrushObject(COLORREF color, bool hollow = false)
        : m_color(color)
        , m_hollow(hollow)
    {
    }
    DWORD Type() const override { return OBJ_BRUSH; }
    COLORREF color() const { return m_color; }
    bool hollow() const { return m_hollow; }

private:
    COLORREF m_color { 0 };
    bool m_hollow { false };
};

class FontObject : public GdiObject {
public:
    explicit FontObject(const LOGFONTW& logfont)
        : m_logfont(logfont)
    {
    }
    DWORD Type() const override { return OBJ_FONT; }
    const LOGFONTW& logfont() const { return m_logfont; }

    // The face and size, resolved on first use and shared with every font
    // of the same description.
    std::shared_ptr<FontInstance> Instance();

private:
    LOGFONTW m_logfont {};
    std::mutex m_mutex;
    std::shared_ptr<FontInstance> m_instance;
};

// The process's GDI handles. GDI objects are not kernel objects:
// CloseHandle never reaches them.
class GdiObjectTable : public HandleMap<GdiObject, HGDIOBJ> {
public:
    static GdiObjectTable& Instance();

    HGDIOBJ Stock(int which);
    // The 1x1 bitmap every new memory DC starts with.
    HGDIOBJ DefaultBitmap();
    // The stock brush of a system colour (SystemColorSlot).
    HGDIOBJ SystemColorBrush(int slot);

private:
    GdiObjectTable();

    HGDIOBJ m_stock[18] {};
    HGDIOBJ m_default_bitmap { nullptr };
    HGDIOBJ m_system_brushes[kSystemColorCount] {};
};

}
