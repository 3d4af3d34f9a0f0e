/*
 * Wraps one connection to the X server: it interns atoms, reads and writes properties, queries
 * windows and sends messages. The property and window queries go through XCB, which returns an
 * error beside the reply, so a window that has vanished gives an empty result. Writes and messages
 * go through Xlib and may stay buffered until a flush, which MakeRequests does after its batch.
 * Both libraries share one socket, so the event reader is told after these waits for a reply. Once
 * the server is lost, m_lost stays set and the display is no longer flushed or closed.
 */
#include "platform/x11/XConnection.h"

#include "platform/x11/DisplayThread.h"
#include "platform/x11/XErrorTrap.h"
#include "platform/x11/XEventReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ce {

namespace {

// An I/O error means the server is gone; Xlib's default prints and ends
// the process, which must keep running on its own windows instead.
int IgnoreIoError(::Display*)
{
    // Xlib goes on to the display's exit handler after this returns, and that one decides whether
    // the process ends.
    return 0;
}

// A reply or an error of XCB, freed with it.
struct FreeWithFree {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeWithFree>;

// The connections still open. The display backend is never destroyed, so
// its connection is never closed, and a process that ends goes without the
// round trip of XCloseDisplay: a server that finds the process gone while
// it still holds requests of it drops them, and a message posted just
// before the end never arrives. At the end each open connection waits for
// the server to take what it was asked.
class OpenConnections {
public:
    static OpenConnections& Instance()
    {
        // Never destroyed: the exit handler runs among the static
        // destructors.
        static OpenConnections& open = *new OpenConnections;
        return open;
    }

    void Add(XConnection* connection)
    {
        std::lock_guard lock(m_mutex);
        // Registered with the first connection. If atexit refuses, the flag stays false and the
        // next Add tries again.
        if (!m_handler_set)
            m_handler_set = std::atexit([] { Instance().SyncAll(); }) == 0;
        m_connections.push_back(connection);
    }

    void Remove(XConnection* connection)
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_connections, connection);
    }

private:
    void SyncAll()
    {
        std::lock_guard lock(m_mutex);
        for (XConnection* connection : m_connections) {
            // Nobody would answer the round trip on a lost connection.
            if (connection->lost())
                continue;
            XLockDisplay(connection->display());
            XSync(connection->display(), False);
            XUnlockDisplay(connection->display());
        }
    }

    std::mutex m_mutex;
    std::vector<XConnection*> m_connections;
    bool m_handler_set { false };
};

}

// XInitThreads has to come before the other Xlib calls to take effect. An empty name is passed as
// null, which makes Xlib take the display from the environment.
std::unique_ptr<XConnection> XConnection::Open(const std::string& name)
{
    // Several threads make requests on the connection.
    XInitThreads();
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
    , m_events(std::make_unique<XEventReader>(display))
{
    // Resource ids made on this connection are the base combined with bits of the mask: a base of
    // 0x400000 and a mask of 0x1FFFFF cover 0x400000 to 0x5FFFFF. Both come with the connection's
    // setup, without another question.
    const xcb_setup_t* setup = xcb_get_setup(m_events->xcb());
    m_id_base = setup->resource_id_base;
    m_id_mask = setup->resource_id_mask;
    // The I/O error handler is one for the whole process, while the exit handler belongs to a
    // single display and is set for each connection.
    static std::once_flag once;
    std::call_once(once, [] { XSetIOErrorHandler(IgnoreIoError); });
    XSetIOErrorExitHandler(m_display, OnConnectionLost, this);

    struct Entry {
        Atom* atom;
        const char* name;
    };
    // A new fixed atom needs its member in m_atoms and a row here; the loop below derives both
    // lookup maps from the rows.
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
    // XInternAtoms takes pointers to non-const characters but does not write to them.
    std::vector<char*> names;
    for (const Entry& entry : entries)
        names.push_back(const_cast<char*>(entry.name));
    std::vector<Atom> atoms(names.size(), None);
    // One round trip for all of them.
    XInternAtoms(m_display, names.data(), static_cast<int>(names.size()), False, atoms.data());
    for (std::size_t i = 0; i < names.size(); ++i) {
        *entries[i].atom = atoms[i];
        // Kept in both directions, so that Intern and AtomName answer for these atoms without a
        // round trip.
        m_fixed_atoms[entries[i].name] = atoms[i];
        m_fixed_names[atoms[i]] = entries[i].name;
    }
    // Last, so that the exit handler meets only connections that are fully set up.
    OpenConnections::Instance().Add(this);
}

XConnection::~XConnection()
{
    // Before the display is closed: SyncAll holds the same mutex while it runs, so it has either
    // finished with this display or no longer finds it.
    OpenConnections::Instance().Remove(this);
    // XCloseDisplay would talk to the server again, so a lost display is left as it is.
    if (!m_lost)
        XCloseDisplay(m_display);
}

// Returning instead of exiting lets the process live on. The Xlib call that met the loss then
// returns too, with a result that means nothing, so callers go by lost().
void XConnection::OnConnectionLost(::Display*, void* self)
{
    static_cast<XConnection*>(self)->m_lost = true;
}

void XConnection::Flush()
{
    if (m_lost)
        return;
    XFlush(m_display);
    // Requests made through XCB without a wait for their answer.
    xcb_flush(m_events->xcb());
}

// Runs the requests as one batch and sends them off. They run on the calling thread, or on the
// display thread when that still has work to finish; on a lost connection they do not run at all.
void XConnection::MakeRequests(const std::function<void()>& requests)
{
    if (m_lost)
        return;
    // A window raised or shown a moment ago by this thread is raised or
    // shown before a program told of it looks.
    if (m_thread && !m_thread->IsCurrent() && m_thread->WorkUnfinished()) {
        // The nested call finds itself on the display thread and goes straight on to the requests,
        // so this recurses once at most.
        m_thread->Call([&] { MakeRequests(requests); });
        return;
    }
    // Held across the whole batch, so that another thread's Xlib requests cannot fall between
    // these. The lock nests, so the requests may call Xlib functions that take it themselves.
    XLockDisplay(m_display);
    requests();
    Flush();
    XUnlockDisplay(m_display);
    m_events->OtherThreadTalked();
}

// Looks among the fixed atoms first, then among the learned ones, and asks the server last. The
// answer is remembered, so a name normally costs one round trip.
Atom XConnection::Intern(const std::string& name)
{
    {
        std::lock_guard lock(m_names_mutex);
        if (auto fixed = m_fixed_atoms.find(name); fixed != m_fixed_atoms.end())
            return fixed->second;
        if (auto known = m_names.AtomOf(name))
            return *known;
    }
    if (m_lost)
        return None;
    // Not under the lock: the display thread may want it while it holds
    // the connection.
    Atom atom = XInternAtom(m_display, name.c_str(), False);
    m_events->OtherThreadTalked();
    std::lock_guard lock(m_names_mutex);
    // Two threads may have asked for the same name at once; the server gives both the same atom,
    // so the second Learn brings the same pair.
    m_names.Learn(atom, name);
    return atom;
}

std::optional<std::string> XConnection::AtomName(Atom atom)
{
    {
        std::lock_guard lock(m_names_mutex);
        if (auto fixed = m_fixed_names.find(atom); fixed != m_fixed_names.end())
            return fixed->second;
        if (auto known = m_names.NameOf(atom))
            return known;
    }
    // A name another program sent may be no atom at all: XCB hands the
    // error back with the reply, where Xlib would give up the connection.
    xcb_connection_t* xcb = m_events->xcb();
    xcb_generic_error_t* error = nullptr;
    Owned<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(xcb, xcb_get_atom_name(xcb, static_cast<xcb_atom_t>(atom)), &error));
    m_events->OtherThreadTalked();
    std::free(error);
    // A failure is not remembered: the same bad value asks the server again next time.
    if (!reply)
        return std::nullopt;
    // The name in the reply has no terminating zero, so its length must be taken from the reply.
    std::string name(
        xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    std::lock_guard lock(m_names_mutex);
    m_names.Learn(atom, name);
    return name;
}

// Reads a property whole or not at all. AnyPropertyType accepts any type and a format of 0 any
// unit size. With remove, the server deletes the property in the same request, provided that the
// type matched and nothing was left unread, so a value refused for its size stays on the window.
std::optional<std::vector<unsigned char>> XConnection::ReadBytes(
    ::Window window, Atom property, Atom type, std::size_t max_bytes, bool remove, int format)
{
    xcb_connection_t* xcb = m_events->xcb();
    // The protocol counts in units of four bytes, rounded up here: a limit of 5 gives (5 + 3) / 4
    // = 2 units, so up to 8 bytes are accepted.
    auto length = static_cast<std::uint32_t>((max_bytes + 3) / 4);
    xcb_generic_error_t* error = nullptr;
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb,
        xcb_get_property(xcb, remove ? 1 : 0, static_cast<xcb_window_t>(window), static_cast<xcb_atom_t>(property),
            static_cast<xcb_atom_t>(type), 0, length),
        &error));
    // While waiting for a reply, the library may have taken events off the socket into its queue,
    // where watching the socket alone would not show them.
    m_events->OtherThreadTalked();
    std::free(error);
    // No reply means an error such as a window that is gone; type XCB_NONE means that the window
    // lacks the property.
    if (!reply || reply->type == XCB_NONE || (type != AnyPropertyType && reply->type != type)
        || (format != 0 && reply->format != format))
        return std::nullopt;
    // Anything larger than asked for is refused rather than cut.
    if (reply->bytes_after != 0)
        return std::nullopt;
    const auto* data = static_cast<const unsigned char*>(xcb_get_property_value(reply.get()));
    std::size_t size = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    if (reply->format != 32)
        return std::vector<unsigned char>(data, data + size);
    // Xlib's form, which the callers read: each 32-bit value in a C long,
    // widened with its sign.
    std::vector<unsigned char> longs;
    // Where a long has eight bytes, two values take 8 bytes in the reply and 16 here.
    longs.reserve(size / 4 * sizeof(long));
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::int32_t value = 0;
        std::memcpy(&value, data + i, 4);
        long widened = value;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&widened);
        longs.insert(longs.end(), bytes, bytes + sizeof(long));
    }
    return longs;
}

// Asks for a length of zero, so that no data travels however large the property is; the type in
// the reply tells whether it exists. A window that is gone counts as not having it.
bool XConnection::HasProperty(::Window window, Atom property)
{
    xcb_connection_t* xcb = m_events->xcb();
    xcb_generic_error_t* error = nullptr;
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb,
        xcb_get_property(xcb, 0, static_cast<xcb_window_t>(window), static_cast<xcb_atom_t>(property),
            XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        &error));
    m_events->OtherThreadTalked();
    std::free(error);
    return reply && reply->type != XCB_NONE;
}

// Empty when the window does not exist. XCB numbers the states as Xlib does, so callers can
// compare the result with IsViewable.
std::optional<int> XConnection::MapState(::Window window)
{
    xcb_connection_t* xcb = m_events->xcb();
    xcb_generic_error_t* error = nullptr;
    Owned<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        xcb, xcb_get_window_attributes(xcb, static_cast<xcb_window_t>(window)), &error));
    m_events->OtherThreadTalked();
    std::free(error);
    if (!reply)
        return std::nullopt;
    return static_cast<int>(reply->map_state);
}

std::optional<RECT> XConnection::RectOnRoot(::Window window)
{
    xcb_connection_t* xcb = m_events->xcb();
    // Both asked before either answer is waited for.
    auto geometry_cookie = xcb_get_geometry(xcb, static_cast<xcb_drawable_t>(window));
    // The window's own (0, 0) is translated because its geometry gives a position relative to the
    // parent, which may be a window manager's frame.
    auto place_cookie
        = xcb_translate_coordinates(xcb, static_cast<xcb_window_t>(window), static_cast<xcb_window_t>(m_root), 0, 0);
    xcb_generic_error_t* geometry_error = nullptr;
    xcb_generic_error_t* place_error = nullptr;
    // Both replies are collected even if the first one failed; otherwise the second would stay in
    // XCB's queue.
    Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(xcb, geometry_cookie, &geometry_error));
    Owned<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(xcb, place_cookie, &place_error));
    m_events->OtherThreadTalked();
    std::free(geometry_error);
    std::free(place_error);
    if (!geometry || !place)
        return std::nullopt;
    // A corner at (100, 50) and a size of 240 by 320 give { 100, 50, 340, 370 }: right and bottom
    // lie one past the last pixel. The border is not counted.
    return RECT { place->dst_x, place->dst_y, place->dst_x + geometry->width, place->dst_y + geometry->height };
}

std::optional<XConnection::Tree> XConnection::QueryTree(::Window window)
{
    xcb_connection_t* xcb = m_events->xcb();
    xcb_generic_error_t* error = nullptr;
    Owned<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(xcb, xcb_query_tree(xcb, static_cast<xcb_window_t>(window)), &error));
    m_events->OtherThreadTalked();
    std::free(error);
    if (!reply)
        return std::nullopt;
    Tree tree;
    tree.parent = reply->parent;
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    // The children come in stacking order, the bottom one first. They are copied because the array
    // lies inside the reply, which is freed on return.
    tree.children.assign(children, children + xcb_query_tree_children_length(reply.get()));
    return tree;
}

// The caller owns the image and releases it with XDestroyImage. Null when the server refuses, as
// it does for a window that is not viewable.
XImage* XConnection::GetImage(::Window window, int width, int height)
{
    xcb_connection_t* xcb = m_events->xcb();
    xcb_generic_error_t* error = nullptr;
    Owned<xcb_get_image_reply_t> reply(xcb_get_image_reply(xcb,
        xcb_get_image(xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(window), 0, 0,
            static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
        &error));
    m_events->OtherThreadTalked();
    std::free(error);
    if (!reply)
        return nullptr;
    auto size = static_cast<std::size_t>(xcb_get_image_data_length(reply.get()));
    // XDestroyImage frees the pixels with free().
    auto* pixels = static_cast<char*>(std::malloc(size ? size : 1));
    // An empty reply still asks for one byte, so null can only mean that memory ran out.
    if (!pixels)
        return nullptr;
    std::memcpy(pixels, xcb_get_image_data(reply.get()), size);
    XImage* image = XCreateImage(m_display, DefaultVisual(m_display, m_screen), reply->depth, ZPixmap, 0, pixels,
        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    // Xlib works out the row length itself, padded to 32 bits: 3 pixels of 16 bits take 6 bytes,
    // padded to 8, so 2 rows need 16. If the reply holds less, reading the last pixels would run
    // past the buffer.
    if (!image || static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height) > size) {
        // Once the image exists it owns the pixels, and destroying it frees both; freeing them
        // separately as well would free them twice.
        if (image)
            XDestroyImage(image);
        else
            std::free(pixels);
        return nullptr;
    }
    return image;
}

std::optional<std::string> XConnection::ReadText(::Window window, Atom property)
{
    // In bytes. A longer text gives no value, and neither does one stored under a type other than
    // UTF8_STRING.
    constexpr std::size_t kMaxText = 64 * 1024;
    auto bytes = ReadBytes(window, property, m_atoms.utf8_string, kMaxText);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<unsigned long> XConnection::ReadCardinal(::Window window, Atom property)
{
    // With eight-byte longs this allows two 32-bit values, of which CardinalOf takes the first; a
    // property with three is refused.
    auto bytes = ReadBytes(window, property, XA_CARDINAL, sizeof(long));
    return bytes ? CardinalOf(*bytes) : std::nullopt;
}

// Expects the form ReadBytes returns for 32-bit properties, one C long for each value.
std::optional<unsigned long> XConnection::CardinalOf(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < sizeof(long))
        return std::nullopt;
    long value = 0;
    std::copy(bytes.begin(), bytes.begin() + sizeof(long), reinterpret_cast<unsigned char*>(&value));
    // Undoes the sign extension: where longs have eight bytes, 0x80000001 arrives as
    // 0xFFFFFFFF80000001 and leaves as 0x80000001.
    return static_cast<unsigned long>(value) & 0xFFFFFFFFUL;
}

// Splits data that does not fit into one request. The property is complete only after the last
// piece, so its reader should be told of it after this returns.
void XConnection::WriteBytes(::Window window, Atom property, Atom type, const std::vector<unsigned char>& bytes)
{
    long max_request = XExtendedMaxRequestSize(m_display);
    // Zero means that the server has no extended requests, and the ordinary limit applies.
    if (max_request == 0)
        max_request = XMaxRequestSize(m_display);
    // Four bytes a unit, less room for the request's own header.
    std::size_t chunk = static_cast<std::size_t>(max_request) * 4 - 64;
    std::size_t offset = 0;
    int mode = PropModeReplace;
    // The body runs at least once, so empty data still replaces an old value with an empty
    // property.
    do {
        std::size_t size = std::min(chunk, bytes.size() - offset);
        XChangeProperty(m_display, window, property, type, 8, mode, bytes.data() + offset, static_cast<int>(size));
        offset += size;
        // With a limit of 65535 units a chunk is 262076 bytes: 300000 bytes go as 262076 that
        // replace the old value and 37924 that are appended.
        mode = PropModeAppend;
    } while (offset < bytes.size());
}

// Sent as one request, not in pieces as WriteBytes does, so the text has to fit the server's
// request limit.
void XConnection::WriteText(::Window window, Atom property, const std::string& utf8)
{
    XChangeProperty(m_display, window, property, m_atoms.utf8_string, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void XConnection::WriteLatin1(::Window window, Atom property, const std::string& latin1)
{
    // The STRING type stands for Latin-1, so the caller converts beforehand. ReadText does not
    // return such a property, as it asks for UTF8_STRING.
    XChangeProperty(m_display, window, property, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
}

void XConnection::WriteCardinals(::Window window, Atom property, Atom type, const std::vector<long>& values)
{
    // For format 32 Xlib reads an array of C longs even where these have 64 bits, and sends the
    // low 32 bits of each. An array of 32-bit integers would be misread there.
    XChangeProperty(m_display, window, property, type, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

void XConnection::SendClientMessage(::Window target, Atom type, const long (&values)[5])
{
    // With an empty event mask the server delivers the event to the client that created the target
    // window.
    SendClientMessage(target, target, type, values, NoEventMask);
}

// The destination decides who receives the event, while window names the one it is about. They
// differ for requests to a window manager, which go to the root window with a mask.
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

bool XConnection::HasWindowManager()
{
    XErrorTrap trap(*this);
    auto check = ReadBytes(m_root, m_atoms.net_supporting_wm_check, XA_WINDOW, sizeof(long));
    if (trap.Failed() || !check || check->size() < sizeof(long))
        return false;
    long child = 0;
    std::copy(check->begin(), check->begin() + sizeof(long), reinterpret_cast<unsigned char*>(&child));
    // The check window must exist and point at itself; a stale one is left
    // behind by a window manager that ended.
    XErrorTrap child_trap(*this);
    auto self = ReadBytes(static_cast<::Window>(child), m_atoms.net_supporting_wm_check, XA_WINDOW, sizeof(long));
    // If the root names window 0x600001, that window must carry the property with 0x600001 too. A
    // window that is gone gives no value, and an unrelated one that has taken over the id fails
    // the comparison.
    return !child_trap.Failed() && self && *self == *check;
}

}
