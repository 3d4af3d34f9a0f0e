#pragma once

#include "platform/window/DisplayBackend.h"
#include "platform/x11/PixelFormat.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace ce {

class DisplayThread;
class WindowDirectory;
class WindowQuery;
class X11ForeignWindows;
class X11IncomingMessages;
class X11MessageBoxes;
class X11Screen;
class X11Sends;
class X11Stacking;
class X11Tools;
class X11Windows;
class XConnection;

// The display of a terminal whose programs share one X server. One thread
// talks to the server; the parts hand it their work, and it hands each
// event that arrives to the part it concerns:
// - X11Screen: this process's windows, presenting and pointer input;
// - X11Stacking: which window of which program is in front;
// - WindowDirectory: the top-level windows of every program, kept from
//   the server's events;
// - X11ForeignWindows, X11Sends and X11IncomingMessages: messages to and
//   from other processes, as client messages;
// - X11MessageBoxes: message boxes;
// - X11Tools: what the terminal's tools ask beyond the window API.
class X11Backend : public DisplayBackend {
public:
    // Null when the display cannot be opened or shows no true colours.
    static std::unique_ptr<X11Backend> Open(const std::string& name);
    // The installed X11 backend, or null.
    static X11Backend* Installed();

    ~X11Backend() override;

    DisplayScreen& Screen() override;
    DisplayStacking& Stacking() override;
    ForeignWindows& Foreign() override;
    MessageBoxDisplay& MessageBoxes() override;
    bool OnScreen() const override { return true; }
    X11Tools& Tools() { return *m_tools; }

private:
    X11Backend(std::unique_ptr<XConnection> connection, PixelFormat format);

    // Display thread.
    void HandleEvent(XEvent& event);
    void HandleClientMessage(const XClientMessageEvent& event);

    std::unique_ptr<XConnection> m_connection;
    PixelFormat m_format;
    std::unique_ptr<WindowQuery> m_query;
    std::unique_ptr<WindowDirectory> m_directory;
    // Stopped first of all, in the destructor: the parts below must not go
    // while it runs.
    std::unique_ptr<DisplayThread> m_thread;
    std::unique_ptr<X11Windows> m_windows;
    std::unique_ptr<X11MessageBoxes> m_boxes;
    std::unique_ptr<X11Screen> m_screen;
    std::unique_ptr<X11Stacking> m_stacking;
    std::unique_ptr<X11Sends> m_sends;
    std::unique_ptr<X11IncomingMessages> m_incoming;
    std::unique_ptr<X11ForeignWindows> m_foreign;
    std::unique_ptr<X11Tools> m_tools;
};

}
