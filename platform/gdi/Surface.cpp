#include "platform/gdi/Surface.h"

#include "platform/gdi/Region.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ce {

namespace {

// Pixels of a surface that went, kept for the next one: screens make a
// frame-sized back buffer for every paint, and memory of that size taken
// afresh from the system costs a page fault per page each time. One buffer
// is kept, and only a large one.
class SpareBuffer {
public:
    static SpareBuffer& Instance()
    {
        // Never destroyed: surfaces may go while the process exits.
        static SpareBuffer& spare = *new SpareBuffer;
        return spare;
    }

    // Room for `size` pixels: black ones, or with `stale` set, those of a
    // surface gone before, still to be made black.
    PixelVector Take(std::size_t size, bool& stale)
    {
        PixelVector pixels;
        stale = false;
        if (size >= kWorthKeeping) {
            std::lock_guard lock(m_mutex);
            if (m_pixels.capacity() >= size && m_pixels.capacity() <= 2 * size) {
                pixels.swap(m_pixels);
                stale = true;
            }
        }
        // Fresh memory is black already, and what a surface gone before
        // left is made black when it is first used, unless it is
        // overwritten whole before: neither is written here.
        pixels.resize(size);
        return pixels;
    }

    void GiveBack(PixelVector& pixels)
    {
        if (pixels.capacity() < kWorthKeeping)
            return;
        // Of two alike the one given back last is kept: its pages are
        // mapped and in the caches.
        std::lock_guard lock(m_mutex);
        if (pixels.capacity() >= m_pixels.capacity())
            m_pixels.swap(pixels);
    }

private:
    static constexpr std::size_t kWorthKeeping = 64 * 1024;

    std::mutex m_mutex;
    PixelVector m_pixels;
};

}

Surface::Pixels* Surface::TakePixels(std::size_t size, bool& stale)
{
    auto* pixels = new Pixels;
    pixels->values = SpareBuffer::Instance().Take(size, stale);
    return pixels;
}

Surface::Surface(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(TakePixels(static_cast<std::size_t>(m_width) * m_height, m_blacken_pending))
{
}

Surface::Surface(const Surface& other)
    : m_width(other.m_width)
    , m_height(other.m_height)
{
    other.Blacken();
    m_pixels = other.m_pixels;
    m_pixels->holders.fetch_add(1, std::memory_order_relaxed);
}

Surface& Surface::operator=(const Surface& other)
{
    if (other.m_pixels != m_pixels) {
        other.Blacken();
        other.m_pixels->holders.fetch_add(1, std::memory_order_relaxed);
        Release();
        m_pixels = other.m_pixels;
        m_blacken_pending = false;
    }
    m_width = other.m_width;
    m_height = other.m_height;
    return *this;
}

Surface::~Surface()
{
    Release();
}

void Surface::Release()
{
    if (m_pixels->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        SpareBuffer::Instance().GiveBack(m_pixels->values);
        delete m_pixels;
    }
    m_pixels = nullptr;
}

void Surface::ShareAll(const Surface& other)
{
    if (other.m_width == m_width && other.m_height == m_height)
        *this = other;
}

void Surface::DiscardPixels()
{
    auto* fresh = new Pixels;
    fresh->values.resize(m_pixels->values.size());
    Release();
    m_pixels = fresh;
    m_blacken_pending = false;
}

void Surface::Own()
{
    // Only a surface that holds its pixels alone waits to blacken them.
    if (m_blacken_pending) {
        BlackenNow();
        return;
    }
    if (m_pixels->Alone())
        return;
    bool stale = false;
    Pixels* own = TakePixels(m_pixels->values.size(), stale);
    std::copy(m_pixels->values.begin(), m_pixels->values.end(), own->values.begin());
    Release();
    m_pixels = own;
}

void Surface::ForgetPixels()
{
    m_blacken_pending = false;
    if (m_pixels->Alone())
        return;
    bool stale = false;
    Pixels* own = TakePixels(m_pixels->values.size(), stale);
    Release();
    m_pixels = own;
}

void Surface::BlackenNow() const
{
    // A frame's worth on every paint: one memset, which builds with
    // instrumentation (the sanitizers, the fuzzer) run as fast as others
    // instead of checking every pixel.
    PixelVector& values = m_pixels->values;
    if (!values.empty())
        std::memset(values.data(), 0, values.size() * sizeof(std::uint32_t));
    m_blacken_pending = false;
}

std::uint32_t Surface::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return Row(y)[x];
}

void Surface::SetPixel(int x, int y, std::uint32_t pixel)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    Row(y)[x] = pixel;
}

void Surface::Fill(const RECT& rect, std::uint32_t pixel)
{
    RECT area = IntersectRects(rect, Bounds());
    for (LONG y = area.top; y < area.bottom; ++y)
        std::fill(Row(y) + area.left, Row(y) + area.right, pixel);
}

}
