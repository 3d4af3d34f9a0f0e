#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace testing_support {

// A person at the screen of an X server, on a connection of their own:
// finds the windows there by title, looks at their pixels, and moves the
// pointer, presses the first button and types through XTEST, as a hand on
// a real mouse and keyboard does.
class DesktopHands {
public:
    explicit DesktopHands(const std::string& display);
    ~DesktopHands();
    DesktopHands(const DesktopHands&) = delete;
    DesktopHands& operator=(const DesktopHands&) = delete;

    struct Place {
        unsigned long window { 0 };
        int x { 0 };
        int y { 0 };
        int width { 0 };
        int height { 0 };
    };
    // The top-level window whose title (WM_NAME) begins with `title`, and
    // where it shows on the screen.
    std::optional<Place> Find(const std::string& title) const;
    // Waits up to `timeout_ms` for it.
    std::optional<Place> WaitFor(const std::string& title, int timeout_ms = 15000) const;

    // 0xRRGGBB at a point of the screen, and of a rectangle row by row.
    std::uint32_t Pixel(int x, int y) const;
    std::vector<std::uint32_t> Pixels(int x, int y, int width, int height) const;

    void MoveTo(int x, int y) const;
    void Press(int x, int y) const;
    void Release(int x, int y) const;
    void Click(int x, int y) const;
    // A key by its X key symbol name ("Home", "equal", "Shift_L").
    void KeyDown(const std::string& key) const;
    void KeyUp(const std::string& key) const;
    // Types plain text (letters, digits and the punctuation of a US
    // keyboard), Shift held where it needs it.
    void Type(const std::string& text) const;
    // Takes the keyboard away from every window, as another program does;
    // gives it back to the window under the pointer.
    void FocusNowhere() const;
    void FocusUnderPointer() const;
    // The close button of a window manager: WM_DELETE_WINDOW for a window
    // that offers it; for one that offers no such way, its client's
    // connection is cut.
    void Close(unsigned long window) const;
    void KillClientOf(unsigned long window) const;

private:
    _XDisplay* m_display { nullptr };
};

}
