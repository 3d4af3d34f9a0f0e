/*
 * Opens the connection to the X server, interns the protocol's atoms, and reads and writes window
 * properties and client messages. Losing the server sets a flag instead of ending the process, and
 * callers check it before asking for more. ReadText and ReadCardinal go through ReadBytes, which
 * checks type, format and size. Properties of format 32 travel as arrays of C long in Xlib,
 * whatever the size of a long, and the reading and writing code here depends on that.
 */
#include "platform/x11/XConnection.h"

#include "platform/x11/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <mutex>

namespace ce {

namespace {

// An I/O error means the server is gone; Xlib's default prints and ends
// the process, which must keep running on its own windows instead.
int IgnoreIoError(::Display*)
{
    return 0;
}

}

// The error handlers are installed before the first request can fail. An empty name passes null to
// Xlib, which then uses the DISPLAY variable.
std::unique_ptr<XConnection> XConnection::Open(const std::string& name)
{
    XErrorTrap::InstallHandlers();
    ::Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!display)
        return nullptr;
    return std::unique_ptr<XConnection>(new XConnection(display));
}

XConnection::XConnection(::Display* display)
    : m_display(display)
    , m_screen(DefaultScreen(display))
    , m_root(RootWindow(display, DefaultScreen(display)))
{
    // The I/O error handler is one for the whole process, so it is set once, while the exit
    // handler belongs to this display. Both are needed: once the first returns, Xlib calls the
    // exit handler, whose default ends the process.
    static std::once_flag once;
    std::call_once(once, [] { XSetIOErrorHandler(IgnoreIoError); });
    XSetIOErrorExitHandler(m_display, OnConnectionLost, this);

    struct Entry {
        Atom* atom;
        const char* name;
    };
    const Entry entries[] = {
        { &m_atoms.post, "_W32_POST" },
        { &m_atoms.notify, "_W32_NOTIFY" },
        { &m_atoms.reply, "_W32_REPLY" },
        { &m_atoms.cancel, "_W32_CANCEL" },
        { &m_atoms.show, "_W32_SHOW" },
        { &m_atoms.activate, "_W32_ACTIVATE" },
        { &m_atoms.w32_class, "_W32_CLASS" },
        { &m_atoms.w32_title, "_W32_TITLE" },
        { &m_atoms.w32_pid, "_W32_PID" },
        { &m_atoms.w32_box_text, "_W32_BOX_TEXT" },
        { &m_atoms.w32_box_type, "_W32_BOX_TYPE" },
        { &m_atoms.copy_data, "_W32_COPYDATA" },
        { &m_atoms.utf8_string, "UTF8_STRING" },
        { &m_atoms.wm_state, "WM_STATE" },
        { &m_atoms.wm_protocols, "WM_PROTOCOLS" },
        { &m_atoms.wm_delete_window, "WM_DELETE_WINDOW" },
        { &m_atoms.net_wm_name, "_NET_WM_NAME" },
        { &m_atoms.net_wm_pid, "_NET_WM_PID" },
        { &m_atoms.net_wm_window_type, "_NET_WM_WINDOW_TYPE" },
        { &m_atoms.net_wm_window_type_dialog, "_NET_WM_WINDOW_TYPE_DIALOG" },
        { &m_atoms.net_wm_state, "_NET_WM_STATE" },
        { &m_atoms.net_wm_state_modal, "_NET_WM_STATE_MODAL" },
        { &m_atoms.net_wm_state_above, "_NET_WM_STATE_ABOVE" },
        { &m_atoms.net_active_window, "_NET_ACTIVE_WINDOW" },
        { &m_atoms.net_supporting_wm_check, "_NET_SUPPORTING_WM_CHECK" },
        { &m_atoms.motif_wm_hints, "_MOTIF_WM_HINTS" },
    };
    // Names, atoms and entries share their indexes, which lets the loop below put each atom in its
    // field and into both caches.
    std::vector<char*> names;
    for (const Entry& entry : entries)
        names.push_back(const_cast<char*>(entry.name));
    std::vector<Atom> atoms(names.size(), None);
    // One round trip for all of them.
    XInternAtoms(m_display, names.data(), static_cast<int>(names.size()), False, atoms.data());
    for (std::size_t i = 0; i < names.size(); ++i) {
        *entries[i].atom = atoms[i];
        m_interned[entries[i].name] = atoms[i];
        m_names[atoms[i]] = entries[i].name;
    }
}

// Closing would talk to the server again, so a lost display is left alone.
XConnection::~XConnection()
{
    if (!m_lost)
        XCloseDisplay(m_display);
}

// Called by Xlib from within whichever request noticed the loss, so it does no more than set the
// flag.
void XConnection::OnConnectionLost(::Display*, void* self)
{
    static_cast<XConnection*>(self)->m_lost = true;
}

// False creates the atom if the server does not have it yet. Atoms stay valid while the server
// runs, so cached ones are not asked for again.
Atom XConnection::Intern(const std::string& name)
{
    auto it = m_interned.find(name);
    if (it != m_interned.end())
        return it->second;
    Atom atom = XInternAtom(m_display, name.c_str(), False);
    m_interned[name] = atom;
    m_names[atom] = name;
    return atom;
}

std::optional<std::string> XConnection::AtomName(Atom atom)
{
    auto it = m_names.find(atom);
    if (it != m_names.end())
        return it->second;
    // An atom the server does not know raises an error, which the trap turns into no name.
    // Failures are not cached.
    XErrorTrap trap(m_display);
    char* text = XGetAtomName(m_display, atom);
    if (trap.Failed() || !text) {
        if (text)
            XFree(text);
        return std::nullopt;
    }
    std::string name(text);
    XFree(text);
    m_names[atom] = name;
    m_interned[name] = atom;
    return name;
}

// Gives no value when the property is missing, has another type or format, or is too large. An
// existing but empty property gives an empty vector.
std::optional<std::vector<unsigned char>> XConnection::ReadBytes(
    ::Window window, Atom property, Atom type, std::size_t max_bytes, bool remove, int format)
{
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // The length is asked for in units of four bytes, rounded up: a max_bytes of 10 asks for 3
    // units, so up to 12 bytes are accepted.
    long length = static_cast<long>((max_bytes + 3) / 4);
    // With remove, the server deletes the property only if the type matched and everything was
    // read, so one that is too large stays in place.
    int status = XGetWindowProperty(m_display, window, property, 0, length, remove ? True : False, type, &actual_type,
        &actual_format, &count, &left, &data);
    if (status != Success || actual_type == None || (type != AnyPropertyType && actual_type != type)
        || (format != 0 && actual_format != format)) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    std::optional<std::vector<unsigned char>> bytes;
    // Anything larger than asked for is refused rather than cut.
    if (left == 0) {
        // The size in memory differs from that on the server: where long has 8 bytes, one value of
        // format 32 counts 4 bytes there but fills 8 here. The result can therefore be longer than
        // max_bytes.
        std::size_t size = actual_format == 8 ? count
            : actual_format == 16             ? count * sizeof(short)
                                              : count * sizeof(long);
        bytes.emplace(data, data + size);
    }
    if (data)
        XFree(data);
    return bytes;
}

// Text over 64 KiB gives no value rather than its beginning.
std::optional<std::string> XConnection::ReadText(::Window window, Atom property)
{
    constexpr std::size_t kMaxText = 64 * 1024;
    auto bytes = ReadBytes(window, property, m_atoms.utf8_string, kMaxText);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<unsigned long> XConnection::ReadCardinal(::Window window, Atom property)
{
    // Where long has 8 bytes this asks for two units, so a property of one or two values is
    // accepted and the first is used; three values are refused as too large.
    auto bytes = ReadBytes(window, property, XA_CARDINAL, sizeof(long));
    return bytes ? CardinalOf(*bytes) : std::nullopt;
}

std::optional<unsigned long> XConnection::CardinalOf(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < sizeof(long))
        return std::nullopt;
    long value = 0;
    std::copy(bytes.begin(), bytes.begin() + sizeof(long), reinterpret_cast<unsigned char*>(&value));
    // Xlib can sign-extend the 32-bit value into a wider long; the mask undoes that, so -1 comes
    // back as 0xFFFFFFFF.
    return static_cast<unsigned long>(value) & 0xFFFFFFFFUL;
}

// The first piece replaces the old value and later ones append. A limit of 65535 units gives
// pieces of 65535 * 4 - 64 = 262076 bytes, so 300000 bytes take two requests. A reader may see the
// property between pieces, while it is still incomplete.
void XConnection::WriteBytes(::Window window, Atom property, Atom type, const std::vector<unsigned char>& bytes)
{
    long max_request = XExtendedMaxRequestSize(m_display);
    if (max_request == 0)
        max_request = XMaxRequestSize(m_display);
    // Four bytes a unit, less room for the request's own header.
    std::size_t chunk = static_cast<std::size_t>(max_request) * 4 - 64;
    std::size_t offset = 0;
    int mode = PropModeReplace;
    // The body runs at least once, so empty input still replaces the old value with an empty
    // property.
    do {
        std::size_t size = std::min(chunk, bytes.size() - offset);
        XChangeProperty(m_display, window, property, type, 8, mode, bytes.data() + offset, static_cast<int>(size));
        offset += size;
        mode = PropModeAppend;
    } while (offset < bytes.size());
}

void XConnection::WriteText(::Window window, Atom property, const std::string& utf8)
{
    XChangeProperty(m_display, window, property, m_atoms.utf8_string, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void XConnection::WriteLatin1(::Window window, Atom property, const std::string& latin1)
{
    XChangeProperty(m_display, window, property, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
}

// Format 32 makes Xlib read the data as C longs, and the count is in values, not bytes. An array
// of 32-bit integers would be misread where long is wider.
void XConnection::WriteCardinals(::Window window, Atom property, Atom type, const std::vector<long>& values)
{
    XChangeProperty(m_display, window, property, type, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

// The target is both the destination and the window the message names.
void XConnection::SendClientMessage(::Window target, Atom type, const long (&values)[5])
{
    SendClientMessage(target, target, type, values, NoEventMask);
}

// Only queues the event in Xlib's output buffer; nothing here flushes it or waits for the
// receiver.
void XConnection::SendClientMessage(
    ::Window destination, ::Window window, Atom type, const long (&values)[5], long mask)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = values[i];
    XSendEvent(m_display, destination, False, mask, &event);
}

// Reads the check window's id from the root, then the same property from that window, and compares
// the two values byte for byte.
bool XConnection::HasWindowManager()
{
    XErrorTrap trap(m_display);
    auto check = ReadBytes(m_root, m_atoms.net_supporting_wm_check, XA_WINDOW, sizeof(long));
    if (trap.Failed() || !check || check->size() < sizeof(long))
        return false;
    long child = 0;
    std::copy(check->begin(), check->begin() + sizeof(long), reinterpret_cast<unsigned char*>(&child));
    // The check window must exist and point at itself; a stale one is left
    // behind by a window manager that ended.
    XErrorTrap child_trap(m_display);
    auto self = ReadBytes(static_cast<::Window>(child), m_atoms.net_supporting_wm_check, XA_WINDOW, sizeof(long));
    return !child_trap.Failed() && self && *self == *check;
}

}
