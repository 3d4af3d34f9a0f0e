#include "platform/gdi/GdiApi.h"
#include "platform/window/WindowApi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

constexpr int kSide = 2000;
constexpr long kFrameKilobytes = static_cast<long>(kSide) * kSide * 4 / 1024;

// ThreadSanitizer's shadow memory, several times what the program touches,
// is resident too, so that resident memory says nothing of the frames held.
#if defined(__SANITIZE_THREAD__)
constexpr bool kResidentMemoryIsOurs = false;
#else
constexpr bool kResidentMemoryIsOurs = true;
#endif

// Resident memory of this process in kilobytes.
long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Paints the whole window as the launcher's screens do: a frame composed in
// a memory bitmap of the window's size, then copied in one step.
LRESULT FramedWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    PAINTSTRUCT paint {};
    HDC hdc = BeginPaint(hwnd, &paint);
    HDC frame = CreateCompatibleDC(hdc);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, kSide, kSide);
    HGDIOBJ old = SelectObject(frame, bitmap);
    RECT all { 0, 0, kSide, kSide };
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    FillRect(frame, &all, brush);
    DeleteObject(brush);
    BitBlt(hdc, 0, 0, kSide, kSide, frame, 0, 0, SRCCOPY);
    SelectObject(frame, old);
    DeleteObject(bitmap);
    DeleteDC(frame);
    EndPaint(hwnd, &paint);
    return 0;
}

// A window painted whole, again and again, holds one frame's worth of
// pixels with its back buffer, not one each: the pixels the paint is about
// to draw anew serve the frame it composes.
TEST(PaintingMemory, AWindowPaintedWholeThroughABackBufferHoldsOneFrame)
{
    if (!kResidentMemoryIsOurs)
        GTEST_SKIP() << "resident memory under ThreadSanitizer holds its shadow memory";
    WNDCLASSW description {};
    description.lpfnWndProc = &FramedWindow;
    description.lpszClassName = u"FramedWindow";
    ASSERT_NE(RegisterClassW(&description), 0);
    const long before = ResidentKilobytes();
    HWND hwnd = CreateWindowExW(
        0, u"FramedWindow", u"Framed", WS_VISIBLE, 0, 0, kSide, kSide, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    for (int paint = 0; paint < 3; ++paint) {
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
    }
    HDC screen = GetDC(hwnd);
    EXPECT_EQ(GetPixel(screen, kSide - 1, kSide - 1), RGB(10, 20, 30));
    ReleaseDC(hwnd, screen);
    EXPECT_LT(ResidentKilobytes() - before, kFrameKilobytes * 3 / 2) << "kilobytes held after three paints";
    DestroyWindow(hwnd);
    UnregisterClassW(u"FramedWindow", nullptr);
}

}
