#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ce {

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

// One connection to the X server, used only by the thread that opened it
// (the display thread). Property helpers make requests without trapping
// errors: callers put them inside an XErrorTrap.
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

    // The server went away: nothing more is asked of it.
    bool lost() const { return m_lost.load(); }

    Atom Intern(const std::string& name);
    std::optional<std::string> AtomName(Atom atom);

    // `format` other than 0: a property of another format is refused.
    std::optional<std::vector<unsigned char>> ReadBytes(
        ::Window window, Atom property, Atom type, std::size_t max_bytes, bool remove = false, int format = 0);
    std::optional<std::string> ReadText(::Window window, Atom property);
    std::optional<unsigned long> ReadCardinal(::Window window, Atom property);
    // The 32-bit number that a property of format 32 holds, as Xlib hands
    // it over (in a C long); none when it holds less.
    static std::optional<unsigned long> CardinalOf(const std::vector<unsigned char>& bytes);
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
    std::atomic<bool> m_lost { false };
    std::map<std::string, Atom> m_interned;
    std::map<Atom, std::string> m_names;
};

}
