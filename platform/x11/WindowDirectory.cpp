/*
 * Keeps a table of the root window's children in stacking order, with the class, title and process
 * id read from their properties, so that searches are answered from memory. Start subscribes to
 * the root and lists it once; from then on Handle applies each event to the table. A foreign
 * window that is new to it goes through Watch and Read, and TakeReply files the answer later. The
 * process's own windows are described by NoteOwn instead. All of this state is guarded by m_mutex,
 * which is released before the tree or a property is asked for.
 */
#include "platform/x11/WindowDirectory.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XEventReader.h"

#include <X11/Xatom.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace ce {

namespace {

// UTF-8 takes at most three bytes for each UTF-16 unit.
constexpr std::size_t kUtf8PerUnit = 3;
// A window manager's frames nest a client only a few levels down.
constexpr int kMaxFrameDepth = 8;

}

WindowDirectory::WindowDirectory(XConnection& connection)
    : m_connection(connection)
{
}

// Waits for the list, unlike Reread. If the query fails, m_have_tree is left as it was and the
// table grows from events alone.
void WindowDirectory::Start()
{
    // Watched first, then listed: a window made in between is both listed
    // and told of, and the telling, older than the list, is passed over.
    XSelectInput(m_connection.display(), m_connection.root(), SubstructureNotifyMask);
    xcb_connection_t* xcb = m_connection.events().xcb();
    xcb_query_tree_cookie_t cookie = xcb_query_tree(xcb, static_cast<xcb_window_t>(m_connection.root()));
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(xcb, cookie, &error);
    // The error's content is not needed, since a missing reply already tells of the failure;
    // freeing null does nothing.
    std::free(error);
    if (!reply)
        return;
    const xcb_window_t* children = xcb_query_tree_children(reply);
    // The children lie inside the reply's memory, so they are copied before it is freed.
    std::vector<::Window> list(children, children + xcb_query_tree_children_length(reply));
    std::free(reply);
    TakeTree(list, cookie.sequence);
}

// Asks for the list without blocking and lets the callback take it. RemoveRootChild sets
// m_rereading beforehand, which keeps a second query from being sent meanwhile.
void WindowDirectory::Reread()
{
    xcb_connection_t* xcb = m_connection.events().xcb();
    xcb_query_tree_cookie_t cookie = xcb_query_tree(xcb, static_cast<xcb_window_t>(m_connection.root()));
    unsigned int sequence = cookie.sequence;
    m_connection.events().AwaitReply(sequence, [this, sequence](void* raw, xcb_generic_error_t*) {
        std::vector<::Window> list;
        if (auto* reply = static_cast<xcb_query_tree_reply_t*>(raw)) {
            const xcb_window_t* children = xcb_query_tree_children(reply);
            list.assign(children, children + xcb_query_tree_children_length(reply));
        }
        {
            std::lock_guard lock(m_mutex);
            // Cleared on failure too, or no later removal could ever ask again.
            m_rereading = false;
        }
        // A failed query leaves the list empty; taking that for the tree would forget every
        // foreign window.
        if (raw)
            TakeTree(list, sequence);
    });
}

// Replaces the stack by the server's list, which runs from bottom to top, so the back of m_stack
// is the topmost window. Entries of windows already known survive with what was read of them; only
// new foreign ones are watched.
void WindowDirectory::TakeTree(const std::vector<::Window>& children, std::uint32_t sequence)
{
    std::vector<::Window> watch;
    {
        std::lock_guard lock(m_mutex);
        m_have_tree = true;
        // Stale measures later events against this request number.
        m_tree_sequence = sequence;
        m_stack.clear();
        m_untracked = 0;
        for (::Window child : children) {
            // Children beyond the limit are only counted. With two too many, m_untracked ends at 2
            // and Find, Contains and Windows answer nullopt rather than a wrong "none".
            if (m_stack.size() >= kMaxWindows) {
                ++m_untracked;
                continue;
            }
            m_stack.push_back(child);
            auto [entry, added] = m_entries.try_emplace(child);
            if (added) {
                entry->second.generation = m_next_generation++;
                entry->second.own = m_connection.IsOwnWindow(child);
                if (!entry->second.own)
                    watch.push_back(child);
            }
        }
        // Frames that went, and the windows that are neither in the list
        // nor a frame's client, are forgotten.
        std::erase_if(m_client_of, [this](const auto& frame) { return !InStack(frame.first); });
        // Runs after the frames are pruned, because a client whose frame has gone must no longer
        // count as held. Own entries stay even when unlisted: NoteOwn may have added one that the
        // list does not show.
        std::erase_if(m_entries, [this](const auto& entry) {
            if (entry.second.own || InStack(entry.first))
                return false;
            for (const auto& held : m_client_of) {
                if (held.second == entry.first)
                    return false;
            }
            return true;
        });
    }
    // Watch locks m_mutex again through Read, so it has to wait until the block above has released
    // it.
    for (::Window window : watch)
        Watch(window);
}

// Tells whether an event was produced before the server answered the last tree query, so that the
// list already includes its effect. Applying it again could bring back a window that went or undo
// a newer order.
bool WindowDirectory::Stale(const XEvent& event) const
{
    // Only what the list of the root's children says can be older than it.
    if (event.type != CreateNotify && event.type != DestroyNotify && event.type != ReparentNotify
        && event.type != ConfigureNotify && event.type != CirculateNotify)
        return false;
    std::lock_guard lock(m_mutex);
    auto sequence = static_cast<std::uint32_t>(event.xany.serial);
    // The signed difference survives the wrap of the 32-bit counter: with the tree at 0xFFFFFFFE,
    // event 2 gives 4 and is newer, while event 0xFFFFFFF0 gives -14 and is stale. An equal number
    // is not stale, since the server had already processed the query when it sent the event.
    return m_have_tree && static_cast<std::int32_t>(sequence - m_tree_sequence) < 0;
}

// The same change can arrive twice, through the root's subscription and through the window's own.
// The stack is altered only on the root's telling, so that nothing is added, moved or counted off
// twice.
void WindowDirectory::Handle(const XEvent& event)
{
    ::Window root = m_connection.root();
    if (Stale(event)) {
        // Passed over, but a window that went is still forgotten: its
        // properties may have been read since.
        if (event.type == DestroyNotify && event.xdestroywindow.event != root)
            Destroyed(event.xdestroywindow.window);
        return;
    }
    switch (event.type) {
    case CreateNotify:
        if (event.xcreatewindow.parent == root)
            AddRootChild(event.xcreatewindow.window, true);
        break;
    case DestroyNotify:
        // A child of the root is told of twice, as itself and then as the
        // root's child. It is forgotten at the first telling, which also
        // fails the sends to it, so that nothing finds it once a send to
        // it has failed; the root's telling takes it off the stack.
        if (event.xdestroywindow.event == root)
            RemoveRootChild(event.xdestroywindow.window);
        Destroyed(event.xdestroywindow.window);
        break;
    case ReparentNotify:
        Reparented(event.xreparent.window, event.xreparent.parent, event.xreparent.event);
        break;
    case ConfigureNotify:
        // The order that matters is the one among the root's children; a window's own report
        // repeats it, or, inside a frame, speaks of siblings there.
        if (event.xconfigure.event == root)
            Restack(event.xconfigure.window, event.xconfigure.above);
        break;
    case CirculateNotify:
        if (event.xcirculate.event == root) {
            std::lock_guard lock(m_mutex);
            auto it = std::find(m_stack.begin(), m_stack.end(), event.xcirculate.window);
            if (it != m_stack.end()) {
                ::Window window = *it;
                m_stack.erase(it);
                if (event.xcirculate.place == PlaceOnTop)
                    m_stack.push_back(window);
                else
                    m_stack.insert(m_stack.begin(), window);
            }
        }
        break;
    case PropertyNotify:
        PropertyChanged(event.xproperty.window, event.xproperty.atom);
        break;
    default:
        break;
    }
}

// Puts a window into the stack and, if it has no entry yet, creates and watches one. An entry may
// exist already, from NoteOwn or from a client that has just left its frame; it then keeps its
// generation and its texts.
void WindowDirectory::AddRootChild(::Window window, bool on_top)
{
    bool watch = false;
    {
        std::lock_guard lock(m_mutex);
        // A window can be both listed by the tree query and announced by an event; a second place
        // in the stack would outlive its removal.
        if (std::find(m_stack.begin(), m_stack.end(), window) != m_stack.end())
            return;
        if (m_stack.size() >= kMaxWindows) {
            ++m_untracked;
            return;
        }
        if (on_top)
            m_stack.push_back(window);
        else
            m_stack.insert(m_stack.begin(), window);
        auto [entry, added] = m_entries.try_emplace(window);
        if (added) {
            entry->second.generation = m_next_generation++;
            entry->second.own = m_connection.IsOwnWindow(window);
            watch = !entry->second.own;
        }
    }
    if (watch)
        Watch(window);
}

// Takes a window off the stack but leaves its entry alone, since the window may live on as the
// client of a frame. Destroyed and DropIfUnheld decide about entries.
void WindowDirectory::RemoveRootChild(::Window window)
{
    bool reread = false;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_stack.begin(), m_stack.end(), window);
        if (it != m_stack.end())
            m_stack.erase(it);
        else if (m_untracked > 0)
            --m_untracked;
        // Too many windows came, and many have gone again: the table is
        // read afresh rather than kept incomplete.
        reread = m_untracked > 0 && m_stack.size() < kMaxWindows / 2 && !m_rereading;
        // Set under the same lock as the test, so that further removals before the reply do not
        // each start a query.
        if (reread)
            m_rereading = true;
    }
    if (reread)
        Reread();
}

// Moves a window to just over `above`, the sibling directly beneath it, or to the bottom when that
// is None. With the stack A, B, C from the bottom, C placed above A gives A, C, B.
void WindowDirectory::Restack(::Window window, ::Window above)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_stack.begin(), m_stack.end(), window);
    if (it == m_stack.end())
        return;
    // Erased before the sibling is looked up, because erasing would invalidate an iterator found
    // earlier.
    m_stack.erase(it);
    if (above == None) {
        m_stack.insert(m_stack.begin(), window);
        return;
    }
    auto sibling = std::find(m_stack.begin(), m_stack.end(), above);
    // Above a sibling the table does not hold: the top is the best guess.
    m_stack.insert(sibling == m_stack.end() ? m_stack.end() : sibling + 1, window);
}

// Forgets a window in both its possible roles, as a frame and as a client. A second call for the
// same window finds nothing to erase, which matters because Handle calls it for each of the two
// tellings.
void WindowDirectory::Destroyed(::Window window)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(window);
    // A frame takes its client with it.
    if (auto frame = m_client_of.find(window); frame != m_client_of.end()) {
        ::Window client = frame->second;
        // The link has to go first, or DropIfUnheld would still see the client as held by this
        // frame.
        m_client_of.erase(frame);
        DropIfUnheld(client);
    }
    // With the link gone, ClientOf answers with the frame itself again instead of a dead client.
    std::erase_if(m_client_of, [window](const auto& frame) { return frame.second == window; });
}

// The caller holds m_mutex, as for DropIfUnheld, Findable and ClientOf.
bool WindowDirectory::InStack(::Window window) const
{
    return std::find(m_stack.begin(), m_stack.end(), window) != m_stack.end();
}

// Erases an entry that neither the stack nor a frame refers to any more. Should the window return
// to the root, AddRootChild makes a fresh entry and reads it anew.
void WindowDirectory::DropIfUnheld(::Window window)
{
    if (InStack(window))
        return;
    for (const auto& [frame, client] : m_client_of) {
        if (client == window)
            return;
    }
    m_entries.erase(window);
}

// Follows a window between the root and a window manager's frame. On the way in, the frame keeps
// the place in the stack and m_client_of leads from it to the client, whose entry still holds
// class and title; on the way out the link is dropped and the window takes a place of its own.
void WindowDirectory::Reparented(::Window window, ::Window parent, ::Window event_window)
{
    ::Window root = m_connection.root();
    if (parent == root) {
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_client_of, [window](const auto& frame) { return frame.second == window; });
        }
        if (event_window == root)
            AddRootChild(window, true);
        return;
    }
    if (event_window == root)
        RemoveRootChild(window);
    {
        std::lock_guard lock(m_mutex);
        if (!m_entries.count(window))
            return;
    }
    // Into a window manager's frame: the frame now stands for it in the
    // stack. Inside anything the table does not hold it is not kept.
    ::Window frame = RootChildOf(parent);
    // Locked only now, since RootChildOf takes the lock itself and may wait for the server.
    std::lock_guard lock(m_mutex);
    // Any earlier frame lets go first, so a window is the client of one frame at most.
    std::erase_if(m_client_of, [window](const auto& held) { return held.second == window; });
    if (frame == None || !InStack(frame)) {
        DropIfUnheld(window);
        return;
    }
    // A frame stands for a single client, the latest to enter. If F held A and B moves in, F now
    // leads to B, and A is forgotten unless it is in the stack.
    auto [held, added] = m_client_of.try_emplace(frame, window);
    if (!added && held->second != window) {
        ::Window displaced = held->second;
        held->second = window;
        DropIfUnheld(displaced);
    }
}

::Window WindowDirectory::RootChildOf(::Window window)
{
    ::Window root = m_connection.root();
    ::Window current = window;
    // Climbs from parent to parent until it meets a child of the root, looking in the stack first
    // to spare a round trip. The depth limit bounds the number of queries; beyond it, or when a
    // query fails, the answer is None and the caller drops the window.
    for (int depth = 0; depth < kMaxFrameDepth && current != None && current != root; ++depth) {
        {
            std::lock_guard lock(m_mutex);
            if (std::find(m_stack.begin(), m_stack.end(), current) != m_stack.end())
                return current;
        }
        auto tree = m_connection.QueryTree(current);
        if (!tree)
            return None;
        // Returned even though the stack does not hold it, so the caller still has to check
        // InStack.
        if (tree->parent == root)
            return current;
        current = tree->parent;
    }
    return None;
}

void WindowDirectory::PropertyChanged(::Window window, Atom atom)
{
    const XAtoms& atoms = m_connection.atoms();
    if (atom == atoms.w32_class)
        Read(window, kClass);
    else if (atom == atoms.w32_title)
        Read(window, kTitle);
    else if (atom == atoms.w32_pid)
        Read(window, kPid);
}

void WindowDirectory::Watch(::Window window)
{
    // Told of what changes from now on, then read as it is: a change in
    // between is both told of and read, which does no harm.
    XSelectInput(m_connection.display(), window, PropertyChangeMask | StructureNotifyMask);
    // None of the three reads waits for its answer; until the class arrives, Find passes over a
    // new window.
    Read(window, kClass);
    Read(window, kTitle);
    Read(window, kPid);
}

// Requests one property, with at most one request under way for each property of a window. However
// often a title changes during a read, a single further read follows, and it fetches the latest
// text.
void WindowDirectory::Read(::Window window, Property property)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        auto entry = m_entries.find(window);
        if (entry == m_entries.end() || entry->second.own)
            return;
        if (entry->second.reading[property]) {
            // Read again once the read under way is answered.
            entry->second.changed[property] = true;
            return;
        }
        entry->second.reading[property] = true;
        // Travels with the request so that TakeReply can tell this window from a later one with
        // the same id.
        generation = entry->second.generation;
        ++m_reads;
    }
    const XAtoms& atoms = m_connection.atoms();
    Atom atom = property == kClass ? atoms.w32_class : property == kTitle ? atoms.w32_title : atoms.w32_pid;
    Atom type = property == kPid ? XA_CARDINAL : atoms.utf8_string;
    // The request's length counts four-byte words. A limit of 10 units would need 31 bytes, and
    // (30 + 1 + 3) / 4 gives 8 words, or 32 bytes; whatever lies beyond shows up in bytes_after.
    std::size_t units = property == kClass ? kMaxClass : property == kTitle ? kMaxTitle : 1;
    // One byte more than the longest text allowed tells a longer one.
    auto length = static_cast<std::uint32_t>(property == kPid ? 1 : (units * kUtf8PerUnit + 1 + 3) / 4);
    xcb_connection_t* xcb = m_connection.events().xcb();
    xcb_get_property_cookie_t cookie = xcb_get_property(xcb, 0, static_cast<xcb_window_t>(window),
        static_cast<xcb_atom_t>(atom), static_cast<xcb_atom_t>(type), 0, length);
    m_connection.events().AwaitReply(
        cookie.sequence, [this, window, generation, property](void* reply, xcb_generic_error_t*) {
            TakeReply(window, generation, property, reply);
        });
}

// Files one answer in the window's entry. A null reply is handled like a missing property: the
// text is emptied or the pid becomes 0.
void WindowDirectory::TakeReply(::Window window, std::uint64_t generation, Property property, void* raw)
{
    auto* reply = static_cast<xcb_get_property_reply_t*>(raw);
    bool again = false;
    {
        std::lock_guard lock(m_mutex);
        // Counted down before the early return below, or a window that went during its read would
        // keep Settled false for good.
        --m_reads;
        auto found = m_entries.find(window);
        // A window that went, or another that took its id since.
        if (found == m_entries.end() || found->second.generation != generation)
            return;
        Entry& entry = found->second;
        entry.reading[property] = false;
        again = entry.changed[property];
        entry.changed[property] = false;
        const XAtoms& atoms = m_connection.atoms();
        bool text = reply && reply->type == atoms.utf8_string && reply->format == 8;
        std::string bytes;
        if (text) {
            const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
            bytes.assign(data, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        switch (property) {
        case kClass: {
            WString name = WideFromUtf8(bytes);
            // A class longer than the device allows is none of the
            // terminal's.
            entry.has_class = text && reply->bytes_after == 0 && name.size() <= kMaxClass;
            // True for a class property of whatever type or length, even one that has_class
            // rejects. OnlyOwnTerminalWindows relies on this wider test.
            entry.marked = reply && reply->type != XCB_NONE;
            // Stored folded, as Find folds what it looks for, so that a plain comparison is
            // enough.
            entry.class_name = entry.has_class ? FoldedCopy(name) : WString();
            break;
        }
        case kTitle: {
            WString title = WideFromUtf8(bytes);
            // Remembered separately from an empty title: such a window can still be found by
            // class, but a search by title must not take it for untitled.
            entry.title_too_long = text && (reply->bytes_after != 0 || title.size() > kMaxTitle);
            entry.title = text && !entry.title_too_long ? FoldedCopy(title) : WString();
            break;
        }
        case kPid:
            entry.pid = 0;
            if (reply && reply->type == XA_CARDINAL && reply->format == 32 && reply->value_len >= 1)
                entry.pid = static_cast<DWORD>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)));
            break;
        default:
            break;
        }
    }
    // Done after the lock is released, because Read takes it. If the window has gone by now, Read
    // finds no entry and returns.
    if (again)
        Read(window, property);
}

// Records one of the process's own windows from what the caller knows, without asking the server.
// It may come before or after the window's CreateNotify, so an existing entry is taken over and
// keeps its generation.
void WindowDirectory::NoteOwn(::Window window, OwnWindow kind, const WString& class_name, const WString& title)
{
    std::lock_guard lock(m_mutex);
    auto [entry, added] = m_entries.try_emplace(window);
    if (added)
        entry->second.generation = m_next_generation++;
    entry->second.own = true;
    entry->second.own_kind = kind;
    // Only boxes get a class, which keeps own windows of other kinds out of every search.
    entry->second.has_class = kind == OwnWindow::Box;
    entry->second.class_name = FoldedCopy(class_name);
    entry->second.title = FoldedCopy(title);
    entry->second.pid = 0;
}

void WindowDirectory::ForgetOwn(::Window window)
{
    // Its place in the stack goes when the server says it went.
    std::lock_guard lock(m_mutex);
    // Until the server's event arrives the stack may still name the window; the searches skip a
    // place that has no entry.
    m_entries.erase(window);
}

bool WindowDirectory::Findable(const Entry& entry) const
{
    return entry.has_class && (!entry.own || entry.own_kind == OwnWindow::Box);
}

::Window WindowDirectory::ClientOf(::Window root_child) const
{
    auto client = m_client_of.find(root_child);
    return client == m_client_of.end() ? root_child : client->second;
}

// Returns the topmost window that matches; a criterion left out matches everything. Found with
// None means that nothing in a full table matched, whereas nullopt means that the table is
// incomplete and cannot tell.
std::optional<WindowDirectory::Found> WindowDirectory::Find(
    const std::optional<WString>& class_name, const std::optional<WString>& title) const
{
    // Folded before locking, to keep the lock short.
    std::optional<WString> wanted_class;
    std::optional<WString> wanted_title;
    if (class_name)
        wanted_class = FoldedCopy(*class_name);
    if (title)
        wanted_title = FoldedCopy(*title);
    std::lock_guard lock(m_mutex);
    if (m_untracked > 0)
        return std::nullopt;
    // Backwards, since the top of the stack is at the back.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        ::Window window = ClientOf(*it);
        auto entry = m_entries.find(window);
        if (entry == m_entries.end() || !Findable(entry->second))
            continue;
        if (wanted_class && entry->second.class_name != *wanted_class)
            continue;
        if (wanted_title && (entry->second.title_too_long || entry->second.title != *wanted_title))
            continue;
        return Found { window };
    }
    return Found { None };
}

// Looks at the entries alone, so a client inside a frame is found without a search through the
// stack.
std::optional<bool> WindowDirectory::Contains(::Window window) const
{
    std::lock_guard lock(m_mutex);
    if (m_untracked > 0)
        return std::nullopt;
    auto entry = m_entries.find(window);
    return entry != m_entries.end() && Findable(entry->second);
}

// Lists from the top down, each frame replaced by its client; nullopt when windows are untracked.
std::optional<std::vector<::Window>> WindowDirectory::Windows() const
{
    std::lock_guard lock(m_mutex);
    if (m_untracked > 0)
        return std::nullopt;
    std::vector<::Window> windows;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        ::Window window = ClientOf(*it);
        auto entry = m_entries.find(window);
        if (entry != m_entries.end() && Findable(entry->second))
            windows.push_back(window);
    }
    return windows;
}

// True when no property read is unanswered. A tree query under way is not counted here.
bool WindowDirectory::Settled() const
{
    std::lock_guard lock(m_mutex);
    return m_reads == 0;
}

// Answers true only on full knowledge: without a tree, with untracked windows or during a reread
// it says false.
bool WindowDirectory::OnlyOwnTerminalWindows() const
{
    std::lock_guard lock(m_mutex);
    if (!m_have_tree || m_untracked > 0 || m_rereading)
        return false;
    for (::Window child : m_stack) {
        // A window that went is forgotten before its place in the stack.
        auto found = m_entries.find(ClientOf(child));
        if (found == m_entries.end())
            continue;
        const Entry& entry = found->second;
        // A class still being read counts against the answer, since it may turn out to be there.
        // Foreign windows without the property do not matter.
        if (!entry.own && (entry.marked || entry.reading[kClass]))
            return false;
    }
    return true;
}

}
