#pragma once

#include "platform/window/DisplayBackend.h"
#include "platform/window/SentMessage.h"
#include "platform/x11/MessageBoxPicture.h"
#include "platform/x11/PixelFormat.h"
#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ce {

class DisplayThread;
class WindowDirectory;
class X11Window;
class XConnection;
struct ForeignSend;
struct WireCancel;
struct WireMessage;

// The display of a terminal whose programs share one X server: every
// top-level window is an X window whose id is its handle in every process,
// found by class and title; messages between the programs travel as X
// client messages (WM_COPYDATA records in a property of the sender's reply
// window); window surfaces are presented on the X windows and pointer
// presses come back as WM_LBUTTONDOWN/WM_LBUTTONUP. One thread talks to the
// server; everything else hands it work.
class X11Backend : public DisplayBackend {
public:
    // Null when the display cannot be opened or shows no true colours.
    static std::unique_ptr<X11Backend> Open(const std::string& name);
    // The installed X11 backend, or null.
    static X11Backend* Installed();

    ~X11Backend() override;

    HWND NewWindowHandle(bool top_level) override;
    void WindowCreated(HWND hwnd, const WindowDescription& description) override;
    void WindowDestroyed(HWND hwnd) override;
    void WindowShown(HWND hwnd, bool visible) override;
    void WindowRaised(HWND hwnd) override;
    void WindowMoved(HWND hwnd, const RECT& rect) override;
    void WindowTextChanged(HWND hwnd, WStringView title) override;
    void Present(HWND hwnd, const Surface& surface, const RECT& dirty) override;
    SIZE ScreenSize() override { return m_screen_size; }

    HWND FindForeignWindow(std::optional<WStringView> class_name, std::optional<WStringView> title) override;
    bool IsForeignWindow(HWND hwnd) override;
    bool PostToForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool SendToForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms,
        LRESULT* result) override;
    bool NotifyForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void BroadcastToForeign(UINT message, WPARAM wParam, LPARAM lParam, bool send) override;
    bool SetForeignForeground(HWND hwnd) override;
    bool ShowForeignWindow(HWND hwnd, int command) override;

    bool ShowMessageBox(int id, HWND owner, WStringView caption, WStringView text, UINT type) override;
    void HideMessageBox(int id) override;

    int EventFd() override { return -1; }
    void Pump() override { }

    // What the terminal's tools ask beyond the window API (X11Display).
    std::optional<X11Display::WindowInfo> Describe(HWND hwnd);
    bool FakePointer(int x, int y, bool pressed);
    std::optional<Surface> Capture(HWND hwnd);

private:
    struct Box {
        int id { 0 };
        HWND owner { nullptr };
        UINT type { 0 };
        MessageBoxPicture picture;
        std::unique_ptr<X11Window> window;
        int pressed { 0 };
    };
    // A send from another process being handled here.
    struct IncomingKey {
        ::Window reply_window { None };
        std::uint32_t serial { 0 };
        std::uint64_t token { 0 };
        auto operator<=>(const IncomingKey&) const = default;
    };

    X11Backend(std::unique_ptr<XConnection> connection, PixelFormat format);

    // Display thread.
    void HandleEvent(XEvent& event);
    void HandleClientMessage(const XClientMessageEvent& event);
    // `sender` is the token of a send's sender; none for other kinds.
    void HandleWindowMessage(::Window window, Atom kind, std::optional<std::uint64_t> sender, const WireMessage& wire);
    void HandleBoxMessage(Box& box, Atom kind, std::optional<std::uint64_t> sender, const WireMessage& wire);
    void HandleCancel(const WireCancel& cancel);
    void HandleButton(const XButtonEvent& event);
    void HandleReply(const XClientMessageEvent& event);
    void HandleStackingChange(::Window window, bool override_redirect);
    std::optional<UINT> LocalMessage(const WireMessage& wire);
    bool SendWire(::Window target, Atom kind, const long (&values)[5]);
    std::optional<std::uint64_t> SenderOf(Atom kind);
    void Reply(const IncomingKey& send, LRESULT result, bool handled);
    void StartSend(const std::shared_ptr<ForeignSend>& send, const WireMessage& wire,
        const std::shared_ptr<std::vector<unsigned char>>& data);
    void FinishSend(const std::shared_ptr<ForeignSend>& send, bool answered, LRESULT result);
    void FailSendsTo(::Window window);
    void AnswerBox(Box& box, int answer);
    void KeepOrderOnTop(bool boxes);
    Box* BoxOf(::Window window);
    bool IsOurs(::Window window) const;

    // Any thread.
    bool Deliver(Atom kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<std::string> NameOf(UINT message);

    std::unique_ptr<XConnection> m_connection;
    PixelFormat m_format;
    SIZE m_screen_size {};
    std::unique_ptr<WindowDirectory> m_directory;
    std::atomic<std::uintptr_t> m_next_local { 0x60000000 };

    // What makes this process's sends its own (see SendKindName): the kind
    // of its sends names it, and replies and cancels carry it.
    std::uint64_t m_token { 0 };
    Atom m_send_kind { None };

    // Display thread only.
    ::Window m_reply_window { None };
    std::map<::Window, std::unique_ptr<X11Window>> m_windows;
    std::vector<std::unique_ptr<Box>> m_boxes;
    std::map<std::uint32_t, std::shared_ptr<ForeignSend>> m_sends;
    std::vector<bool> m_data_slots;
    std::uint32_t m_next_serial { 1 };
    std::map<IncomingKey, std::shared_ptr<SentMessage>> m_incoming;
    bool m_window_manager { false };

    // Last: it stops before the state it works on goes.
    std::unique_ptr<DisplayThread> m_thread;
};

}
