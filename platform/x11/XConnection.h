#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/x11/AtomNames.h"

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ce {

class DisplayThread;
class XEventReader;

// The atoms of the terminal's window protocol and of the standards it
// follows (ICCCM, EWMH).
struct XAtoms {
    // Message kinds between the programs of the terminal.
    Atom post { None };
    Atom notify { None };
    Atom reply { None };
    Atom cancel { None };
    Atom show { None };
    Atom activate { None };
    // What identifies a window of the terminal, compared exactly.
    Atom w32_class { None };
    Atom w32_title { None };
    Atom w32_pid { None };
    Atom w32_box_text { None };
    Atom w32_box_type { None };
    Atom copy_data { None };

    Atom utf8_string { None };
    Atom wm_state { None };
    Atom wm_protocols { None };
    Atom wm_delete_window { None };
    Atom net_wm_name { None };
    Atom net_wm_pid { None };
    Atom net_wm_window_type { None };
    Atom net_wm_window_type_dialog { None };
    Atom net_wm_state { None };
    Atom net_wm_state_modal { None };
    Atom net_wm_state_above { None };
    Atom net_active_window { None };
    Atom net_supporting_wm_check { None };
    Atom motif_wm_hints { None };
};

// One connection to the X server. The display thread reads its events and
// makes most requests; other threads make theirs through MakeRequests
// (Xlib locks the connection for each call), which is how a post or a send
// leaves without waiting for the display thread, unless work handed to
// that thread before is still to be done: the requests then go after it. Property helpers make
// requests without trapping errors: callers put them inside an XErrorTrap.
class XConnection {
public:
    // Null when the display cannot be opened.
    static std::unique_ptr<XConnection> Open(const std::string& name);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    ::Display* display() const { return m_display; }
    int screen() const { return m_screen; }
    ::Window root() const { return m_root; }
    int fd() const { return ConnectionNumber(m_display); }
    const XAtoms& atoms() const { return m_atoms; }
    XEventReader& events() { return *m_events; }
    // Windows this connection made have ids of this base (under the mask).
    bool IsOwnWindow(::Window window) const { return (window & ~m_id_mask) == m_id_base; }

    // The server went away: nothing more is asked of it.
    bool lost() const { return m_lost.load(); }
    void MarkLost() { m_lost = true; }

    // Sends what Xlib and XCB hold back.
    void Flush();
    // Requests from any thread, sent before this returns. On the display
    // thread too, where they then need not wait for its next flush.
    void MakeRequests(const std::function<void()>& requests);
    // The thread that serves the connection, or none.
    void KeepOrderWith(DisplayThread* thread) { m_thread = thread; }

    // Any thread.
    Atom Intern(const std::string& name);
    // Display thread.
    std::optional<std::string> AtomName(Atom atom);

    // Requests with a reply go through XCB, which hands an error back with
    // the reply (Xlib, with XCB holding the events, would give up the
    // connection): a window of another program can go at any moment.

    // `format` other than 0: a property of another format is refused.
    std::optional<std::vector<unsigned char>> ReadBytes(
        ::Window window, Atom property, Atom type, std::size_t max_bytes, bool remove = false, int format = 0);
    std::optional<std::string> ReadText(::Window window, Atom property);
    std::optional<unsigned long> ReadCardinal(::Window window, Atom property);
    // The 32-bit number that a property of format 32 holds, as Xlib hands
    // it over (in a C long); none when it holds less.
    static std::optional<unsigned long> CardinalOf(const std::vector<unsigned char>& bytes);
    bool HasProperty(::Window window, Atom property);
    // IsUnmapped, IsUnviewable or IsViewable; none for a window that is
    // gone.
    std::optional<int> MapState(::Window window);
    // Where the window lies, in root coordinates.
    std::optional<RECT> RectOnRoot(::Window window);
    struct Tree {
        ::Window parent { None };
        // Bottom-most first.
        std::vector<::Window> children;
    };
    std::optional<Tree> QueryTree(::Window window);
    // The window's pixels; null when it cannot be read. XDestroyImage frees
    // it.
    XImage* GetImage(::Window window, int width, int height);

    // Writes in pieces that fit the server's request size.
    void WriteBytes(::Window window, Atom property, Atom type, const std::vector<unsigned char>& bytes);
    void WriteText(::Window window, Atom property, const std::string& utf8);
    void WriteLatin1(::Window window, Atom property, const std::string& latin1);
    void WriteCardinals(::Window window, Atom property, Atom type, const std::vector<long>& values);

    // A client message to the client that made `target`: with no event
    // mask, no other client sees it.
    void SendClientMessage(::Window target, Atom type, const long (&values)[5]);
    // A client message about `window` to the clients that chose `mask` on
    // `destination` (EWMH requests go to the root this way).
    void SendClientMessage(::Window destination, ::Window window, Atom type, const long (&values)[5], long mask);

    // Whether a window manager runs (EWMH): stacking and focus then go
    // through it.
    bool HasWindowManager();

private:
    XConnection(::Display* display);
    static void OnConnectionLost(::Display* display, void* self);

    ::Display* m_display { nullptr };
    int m_screen { 0 };
    ::Window m_root { None };
    XAtoms m_atoms;
    std::unique_ptr<XEventReader> m_events;
    DisplayThread* m_thread { nullptr };
    ::Window m_id_base { 0 };
    ::Window m_id_mask { 0 };
    std::atomic<bool> m_lost { false };
    std::mutex m_names_mutex;
    // The atoms of the protocol, kept for good; the others as long as they
    // are in use.
    std::map<std::string, Atom> m_fixed_atoms;
    std::map<Atom, std::string> m_fixed_names;
    AtomNames m_names;
};

}
