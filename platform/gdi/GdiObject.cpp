/*
 * Supplies the shared GDI objects and the link from a font object to its rendered face. The table
 * is built once, on first use, with the stock brushes, fonts, default bitmap and system colour
 * brushes already in it, and later calls only hand out those handles. A FontObject holds just its
 * LOGFONTW until Instance is first called, then keeps what FontLibrary resolved.
 */
#include "platform/gdi/GdiObject.h"

#include "platform/gdi/FontLibrary.h"

namespace ce {

std::shared_ptr<FontInstance> FontObject::Instance()
{
    std::lock_guard lock(m_mutex);
    // The lock covers the test and the assignment, so threads sharing a font resolve it once.
    // FontLibrary takes its own lock inside this one.
    if (!m_instance)
        m_instance = FontLibrary::Instance().Resolve(m_logfont);
    return m_instance;
}

GdiObjectTable& GdiObjectTable::Instance()
{
    // Never destroyed: threads still running at exit may use it.
    static GdiObjectTable& table = *new GdiObjectTable;
    return table;
}

GdiObjectTable::GdiObjectTable()
    : HandleMap(0x20000)
{
    auto stock = [this](int which, std::shared_ptr<GdiObject> object) { m_stock[which] = AddStock(std::move(object)); };
    stock(WHITE_BRUSH, std::make_shared<BrushObject>(RGB(255, 255, 255)));
    stock(LTGRAY_BRUSH, std::make_shared<BrushObject>(RGB(192, 192, 192)));
    stock(GRAY_BRUSH, std::make_shared<BrushObject>(RGB(128, 128, 128)));
    stock(DKGRAY_BRUSH, std::make_shared<BrushObject>(RGB(64, 64, 64)));
    stock(BLACK_BRUSH, std::make_shared<BrushObject>(RGB(0, 0, 0)));
    // The second argument makes the brush hollow: FillRect succeeds with it but draws nothing.
    stock(NULL_BRUSH, std::make_shared<BrushObject>(RGB(0, 0, 0), true));
    LOGFONTW system_font {};
    // Positive, so 16 is the cell height rather than the character height.
    system_font.lfHeight = 16;
    system_font.lfWeight = FW_NORMAL;
    system_font.lfQuality = ANTIALIASED_QUALITY;
    stock(SYSTEM_FONT, std::make_shared<FontObject>(system_font));
    stock(DEFAULT_GUI_FONT, std::make_shared<FontObject>(system_font));
    m_default_bitmap = AddStock(std::make_shared<BitmapObject>(1, 1));
    for (int slot = 0; slot < kSystemColorCount; ++slot)
        m_system_brushes[slot] = AddStock(std::make_shared<BrushObject>(SystemColorOfSlot(slot)));
}

HGDIOBJ GdiObjectTable::Stock(int which)
{
    // GetStockObject passes its argument on unchecked, so this test is what keeps a bad index out
    // of the array.
    if (which < 0 || which >= static_cast<int>(std::size(m_stock)))
        return nullptr;
    return m_stock[which];
}

HGDIOBJ GdiObjectTable::DefaultBitmap()
{
    return m_default_bitmap;
}

HGDIOBJ GdiObjectTable::SystemColorBrush(int slot)
{
    return slot >= 0 && slot < kSystemColorCount ? m_system_brushes[slot] : nullptr;
}

}
