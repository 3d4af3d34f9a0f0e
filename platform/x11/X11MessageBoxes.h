#pragma once

#include "platform/window/MessageBoxDisplay.h"
#include "platform/x11/MessageBoxPicture.h"

#include <X11/Xlib.h>

#include <memory>
#include <vector>

namespace ce {

class DisplayThread;
class PixelFormat;
class WindowDirectory;
class X11Window;
class X11Windows;
class XConnection;
struct WireMessage;

// Message boxes as windows of their own on the server (class "Dialog",
// title = caption, a modal dialog for a window manager), answered by a
// click on a button, the window manager's close button or a WM_COMMAND
// from another program. Show and Hide are called from any thread; the rest
// runs on the display thread.
class X11MessageBoxes : public MessageBoxDisplay {
public:
    X11MessageBoxes(XConnection& connection, const PixelFormat& format, DisplayThread& thread, X11Windows& windows,
        WindowDirectory& directory, SIZE screen_size);
    ~X11MessageBoxes() override;

    bool Show(int id, HWND owner, WStringView caption, WStringView text, UINT type) override;
    void Hide(int id) override;

    bool Contains(::Window window) const { return Find(window) != nullptr; }
    // An open box takes its owner's input.
    bool HasBoxFor(HWND owner) const;
    // A WM_COMMAND with one of the box's buttons answers it, as a click
    // would; true when it did.
    bool TakeCommand(::Window window, const WireMessage& wire);
    // The window manager's close button: answered when the box has a
    // cancel button or only one.
    void Close(::Window window);
    // A button counts when released where it was pressed. False when the
    // event is not on a box.
    bool HandleButton(const XButtonEvent& event);
    // Open boxes above their owners (other programs may still come above
    // them), top-most windows above everything.
    void KeepAboveOwners();

private:
    struct Box {
        int id { 0 };
        HWND owner { nullptr };
        UINT type { 0 };
        MessageBoxPicture picture;
        std::unique_ptr<X11Window> window;
        int pressed { 0 };
    };

    Box* Find(::Window window) const;
    void Answer(Box& box, int answer);

    XConnection& m_connection;
    const PixelFormat& m_format;
    DisplayThread& m_thread;
    X11Windows& m_windows;
    WindowDirectory& m_directory;
    SIZE m_screen_size {};
    // Display thread only.
    std::vector<std::unique_ptr<Box>> m_boxes;
};

}
