#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace ce {

// Whether this build checks every access to the heap (AddressSanitizer).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCheckedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kCheckedHeap = true;
#else
inline constexpr bool kCheckedHeap = false;
#endif
#else
inline constexpr bool kCheckedHeap = false;
#endif

// Memory for pixels that reads as zero when taken and is not written to make
// it so: a frame-sized buffer taken straight from the system costs no page
// until a pixel of that page is drawn, and a decoder that writes every pixel
// does not clear them all first. Growing a vector of it leaves the new
// elements as the memory holds them (zero when newly taken), so `resize`
// costs nothing and `assign` still fills. Memory that its taker writes
// whole at once (`kWrittenWhole`, decoded pictures) is mapped in one step
// rather than a page fault at a time.
template <typename T, bool kWrittenWhole = false>
class ZeroedAllocator {
public:
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = ZeroedAllocator<U, kWrittenWhole>;
    };

    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U, kWrittenWhole>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        void* memory = nullptr;
        if (FromSystem(bytes)) {
            memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                MAP_PRIVATE | MAP_ANONYMOUS | (kWrittenWhole ? MAP_POPULATE : 0), -1, 0);
            if (memory == MAP_FAILED)
                memory = nullptr;
        } else {
            memory = std::calloc(count ? count : 1, sizeof(T));
        }
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    void deallocate(T* memory, std::size_t count) noexcept
    {
        const std::size_t bytes = count * sizeof(T);
        if (FromSystem(bytes))
            ::munmap(memory, bytes);
        else
            std::free(memory);
    }

    // Elements made without a value keep what the memory holds.
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    bool operator==(const ZeroedAllocator<U, kWrittenWhole>&) const noexcept
    {
        return true;
    }

private:
    // Buffers of a few pages and more come straight from the system, whose
    // fresh pages are zero. Under AddressSanitizer every buffer comes from
    // its heap instead, so that a write past the end of one is caught.
    static bool FromSystem(std::size_t bytes) { return !kCheckedHeap && bytes >= kFromSystem; }

    static constexpr std::size_t kFromSystem = 64 * 1024;
};

// The pixels of a surface, black until drawn on.
using PixelVector = std::vector<std::uint32_t, ZeroedAllocator<std::uint32_t>>;
// The pixels of a decoded picture, every one written by its decoder.
using DecodedPixels = std::vector<std::uint32_t, ZeroedAllocator<std::uint32_t, true>>;

}
