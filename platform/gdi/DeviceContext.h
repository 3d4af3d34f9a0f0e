#pragma once

#include "platform/core/HandleMap.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"

#include <functional>
#include <memory>
#include <vector>

namespace ce {

// A device context: a target surface, a clip region and the drawing state
// (colours, background mode, selected objects). Window DCs draw into the
// window's surface; memory DCs into the bitmap selected into them.
class DeviceContext {
public:
    enum class Kind { Window, Memory };

    explicit DeviceContext(Kind kind);

    Kind kind() const { return m_kind; }

    // The pixels drawn into; null for a memory DC without a usable bitmap.
    Surface* surface() const { return m_surface.get(); }
    const std::shared_ptr<Surface>& shared_surface() const { return m_surface; }
    void SetSurface(std::shared_ptr<Surface> surface) { m_surface = std::move(surface); }

    // Where drawing may go, in surface coordinates: the clip region (or the
    // whole surface when none is set) within the surface.
    Region EffectiveClip() const;
    void SetClip(const Region& clip)
    {
        m_clip = clip;
        m_has_clip = true;
    }
    void ClearClip()
    {
        m_clip.Clear();
        m_has_clip = false;
    }
    bool has_clip() const { return m_has_clip; }
    const Region& clip() const { return m_clip; }

    // What a window DC reports when it is released (the dirty area), so
    // that the window's backend can present it.
    void SetOnRelease(std::function<void(const RECT&)> on_release) { m_on_release = std::move(on_release); }
    const std::function<void(const RECT&)>& on_release() const { return m_on_release; }
    void NoteDrawn(const RECT& rect);
    RECT drawn() const { return m_drawn; }

    // The drawing attributes and the objects selected into the DC.
    struct Attributes {
        COLORREF text_color { RGB(0, 0, 0) };
        COLORREF bk_color { RGB(255, 255, 255) };
        int bk_mode { OPAQUE };
        HGDIOBJ font { nullptr };
        HGDIOBJ bitmap { nullptr };
        HGDIOBJ brush { nullptr };
    };
    Attributes& attributes() { return m_attributes; }
    const Attributes& attributes() const { return m_attributes; }

    // SaveDC and RestoreDC: attributes and clip; the selected bitmap stays.
    int Save();
    bool Restore(int level);

private:
    struct State {
        Attributes attributes;
        Region clip;
        bool has_clip;
    };

    Kind m_kind;
    std::shared_ptr<Surface> m_surface;
    Attributes m_attributes;
    std::function<void(const RECT&)> m_on_release;
    Region m_clip;
    bool m_has_clip { false };
    RECT m_drawn { 0, 0, 0, 0 };
    std::vector<State> m_saved;
};

// The process's DC handles.
HandleMap<DeviceContext, HDC>& DeviceContexts();

}
