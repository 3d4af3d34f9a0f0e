/*
 * Works out where a device context may draw, gathers the area drawn so far, and saves and restores
 * its drawing state on a stack.
 */
#include "platform/gdi/DeviceContext.h"

#include <algorithm>

namespace ce {

DeviceContext::DeviceContext(Kind kind)
    : m_kind(kind)
{
}

Region DeviceContext::EffectiveClip() const
{
    if (!m_surface)
        return Region();
    if (!m_has_clip)
        return Region(m_surface->Bounds());
    Region clip = m_clip;
    clip.Intersect(m_surface->Bounds());
    return clip;
}

void DeviceContext::NoteDrawn(const RECT& rect)
{
    if (IsRectEmpty(rect))
        return;
    // An empty area is replaced, not joined, as its zero corner would stretch the union to the
    // origin.
    if (IsRectEmpty(m_drawn)) {
        m_drawn = rect;
        return;
    }
    m_drawn.left = std::min(m_drawn.left, rect.left);
    m_drawn.top = std::min(m_drawn.top, rect.top);
    m_drawn.right = std::max(m_drawn.right, rect.right);
    m_drawn.bottom = std::max(m_drawn.bottom, rect.bottom);
}

int DeviceContext::Save()
{
    m_saved.push_back(State { m_attributes, m_clip, m_has_clip });
    return static_cast<int>(m_saved.size());
}

bool DeviceContext::Restore(int level)
{
    // A negative level counts back from the latest save, as in Win32.
    int count = static_cast<int>(m_saved.size());
    // With three saves, -1 gives 3 - 1 + 1 = 3, the latest, and -3 gives 1, the first; level 0 is
    // refused.
    int target = level < 0 ? count + level + 1 : level;
    if (target < 1 || target > count)
        return false;
    const State& state = m_saved[target - 1];
    // The surface is not saved, so an older bitmap handle would no longer match the pixels drawn
    // into.
    HGDIOBJ bitmap = m_attributes.bitmap;
    m_attributes = state.attributes;
    m_attributes.bitmap = bitmap;
    m_clip = state.clip;
    m_has_clip = state.has_clip;
    // Drops the restored level and those above it; `state` dangles afterwards, so this comes last.
    m_saved.resize(target - 1);
    return true;
}

HandleMap<DeviceContext, HDC>& DeviceContexts()
{
    // Never destroyed: threads still running at exit may use it.
    static auto& table = *new HandleMap<DeviceContext, HDC>(0x30000);
    return table;
}

}
