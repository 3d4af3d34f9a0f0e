#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Surface.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace ce {

class FontInstance;

// What an HGDIOBJ names. Objects are shared: a DC keeps what is selected
// into it alive, so deleting a handle too early never frees pixels that
// are still drawn into.
class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual DWORD Type() const = 0;
    bool stock() const { return m_stock; }
    void MarkStock() { m_stock = true; }

private:
    bool m_stock { false };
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
class GdiObjectTable {
public:
    static GdiObjectTable& Instance();

    HGDIOBJ Add(std::shared_ptr<GdiObject> object);
    std::shared_ptr<GdiObject> Get(HGDIOBJ handle);
    template <typename T>
    std::shared_ptr<T> Get(HGDIOBJ handle)
    {
        return std::dynamic_pointer_cast<T>(Get(handle));
    }
    bool Remove(HGDIOBJ handle);
    std::size_t Count();

    HGDIOBJ Stock(int which);
    // The 1x1 bitmap every new memory DC starts with.
    HGDIOBJ DefaultBitmap();

private:
    GdiObjectTable();

    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObject>> m_objects;
    std::uintptr_t m_next { 0x20000 };
    HGDIOBJ m_stock[18] {};
    HGDIOBJ m_default_bitmap { nullptr };
};

}
