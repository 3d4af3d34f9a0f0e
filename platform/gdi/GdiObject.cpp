#include "platform/gdi/GdiObject.h"

#include "platform/gdi/FontLibrary.h"

namespace ce {

std::shared_ptr<FontInstance> FontObject::Instance()
{
    std::lock_guard lock(m_mutex);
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
{
    auto stock = [this](int which, std::shared_ptr<GdiObject> object) {
        object->MarkStock();
        m_stock[which] = Add(std::move(object));
    };
    stock(WHITE_BRUSH, std::make_shared<BrushObject>(RGB(255, 255, 255)));
    stock(LTGRAY_BRUSH, std::make_shared<BrushObject>(RGB(192, 192, 192)));
    stock(GRAY_BRUSH, std::make_shared<BrushObject>(RGB(128, 128, 128)));
    stock(DKGRAY_BRUSH, std::make_shared<BrushObject>(RGB(64, 64, 64)));
    stock(BLACK_BRUSH, std::make_shared<BrushObject>(RGB(0, 0, 0)));
    stock(NULL_BRUSH, std::make_shared<BrushObject>(RGB(0, 0, 0), true));
    LOGFONTW system_font {};
    system_font.lfHeight = 16;
    system_font.lfWeight = FW_NORMAL;
    system_font.lfQuality = ANTIALIASED_QUALITY;
    stock(SYSTEM_FONT, std::make_shared<FontObject>(system_font));
    stock(DEFAULT_GUI_FONT, std::make_shared<FontObject>(system_font));
    auto bitmap = std::make_shared<BitmapObject>(1, 1);
    bitmap->MarkStock();
    m_default_bitmap = Add(bitmap);
}

HGDIOBJ GdiObjectTable::Add(std::shared_ptr<GdiObject> object)
{
    std::lock_guard lock(m_mutex);
    std::uintptr_t value = m_next;
    m_next += 4;
    m_objects.emplace(value, std::move(object));
    return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> GdiObjectTable::Get(HGDIOBJ handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_objects.end() ? nullptr : it->second;
}

bool GdiObjectTable::Remove(HGDIOBJ handle)
{
    std::shared_ptr<GdiObject> object;
    std::lock_guard lock(m_mutex);
    auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == m_objects.end())
        return false;
    if (it->second->stock())
        return true;
    object = std::move(it->second);
    m_objects.erase(it);
    return true;
}

std::size_t GdiObjectTable::Count()
{
    std::lock_guard lock(m_mutex);
    return m_objects.size();
}

HGDIOBJ GdiObjectTable::Stock(int which)
{
    if (which < 0 || which >= static_cast<int>(std::size(m_stock)))
        return nullptr;
    return m_stock[which];
}

HGDIOBJ GdiObjectTable::DefaultBitmap()
{
    return m_default_bitmap;
}

}
