#pragma once

#include "base/ScopedGdi.h"

namespace launcher::ui {

// A memory device context compatible with a target, with a bitmap of the
// given size selected into it: screens compose a frame here and copy it to
// the target in one BitBlt, so a repaint never flickers. The old bitmap is
// put back and the bitmap and the device context deleted when it goes,
// whether the frame was copied or not.
class BackBuffer {
public:
    BackBuffer(HDC target, int width, int height);
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    HDC dc() const { return m_dc.get(); }

private:
    // Declared in this order so that the bitmap, put back out of the DC
    // first, is deleted before the DC.
    MemoryDC m_dc;
    GdiObjectHandle<HBITMAP> m_bitmap;
    HGDIOBJ m_old_bitmap { nullptr };
};

}
