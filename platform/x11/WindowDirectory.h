#pragma once

#include "platform/core/WideString.h"
#include "platform/x11/WindowQuery.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ce {

class XConnection;

// The top-level windows of every program on the X server, kept from the
// server's events instead of asked for at every lookup: windows below the
// root as they are made, restacked, reparented into a window manager's
// frame and destroyed, and the class, title and process id of each as its
// program sets them. A lookup reads the table; only a window whose
// properties are still on their way makes it wait.
//
// Other programs feed it, so it holds a bounded amount: at most
// kMaxWindows windows (past that, lookups ask the server until there are
// far fewer again, when the table is read afresh from the server), and of
// each the class and title up to the lengths the device allows (a longer
// class is no class of the terminal's; a longer title matches no search by
// title).
//
// This process's own windows are told to it directly as they come and go,
// never read back from the server: its top-level windows are found through
// the process's own list, not here; its message boxes are found here.
//
// Lookups from any thread; changes on the display thread.
class WindowDirectory {
public:
    static constexpr std::size_t kMaxWindows = 512;
    static constexpr std::size_t kMaxClass = WindowQuery::kMaxClass;
    static constexpr std::size_t kMaxTitle = WindowQuery::kMaxTitle;

    explicit WindowDirectory(XConnection& connection);

    // Before the display thread runs: watches the root and lists the
    // windows there now.
    void Start();
    // Display thread.
    void Handle(const XEvent& event);

    enum class OwnWindow {
        // A top-level window of this process: its own list finds it.
        Listed,
        // A message box: found here by this process too.
        Box,
    };
    // Display thread.
    void NoteOwn(::Window window, OwnWindow kind, const WString& class_name = {}, const WString& title = {});
    void ForgetOwn(::Window window);

    // Any thread. Nothing when the table is incomplete (too many windows):
    // the caller asks the server instead.
    struct Found {
        ::Window window { None };
    };
    std::optional<Found> Find(const std::optional<WString>& class_name, const std::optional<WString>& title) const;
    // A window of the terminal that takes messages: another program's, or
    // one of this process's message boxes.
    std::optional<bool> Contains(::Window window) const;
    // Those windows, top of the stack first.
    std::optional<std::vector<::Window>> Windows() const;
    // No property read is under way: the table holds what the events so
    // far have said.
    bool Settled() const;
    // Any thread. No window of another program below the root is one of
    // the terminal's, as far as the events so far have told: none carries
    // the terminal's class, whatever its length or type, and none is
    // still being read. False when the table cannot tell (no list of the
    // root's children yet, or more windows than it keeps).
    bool OnlyOwnTerminalWindows() const;

private:
    enum Property { kClass, kTitle, kPid, kProperties };

    struct Entry {
        std::uint64_t generation { 0 };
        bool own { false };
        OwnWindow own_kind { OwnWindow::Listed };
        bool has_class { false };
        // It carries the terminal's class property at all.
        bool marked { false };
        bool title_too_long { false };
        // Folded to one case: searches compare without regard to case.
        WString class_name;
        WString title;
        DWORD pid { 0 };
        // Reads under way of each property, and whether it changed again
        // since the read was asked for.
        bool reading[kProperties] { false, false, false };
        bool changed[kProperties] { false, false, false };
    };

    // Display thread, lock not held unless named so.
    // The root's children as the server listed them in answer to request
    // `sequence`: what events made before it told is in the list already.
    void TakeTree(const std::vector<::Window>& children, std::uint32_t sequence);
    // Asks the server for the root's children again, without waiting.
    void Reread();
    bool Stale(const XEvent& event) const;
    void AddRootChild(::Window window, bool on_top);
    void RemoveRootChild(::Window window);
    void Restack(::Window window, ::Window above);
    void Destroyed(::Window window);
    void Reparented(::Window window, ::Window parent, ::Window event_window);
    void PropertyChanged(::Window window, Atom atom);
    // Starts watching a window of another program and reads what it
    // carries.
    void Watch(::Window window);
    void Read(::Window window, Property property);
    void TakeReply(::Window window, std::uint64_t generation, Property property, void* reply);
    // The root's child that holds `window` (itself, or a window manager's
    // frame around it).
    ::Window RootChildOf(::Window window);

    // Lock held.
    bool InStack(::Window window) const;
    // Forgets a window that is neither a child of the root nor a frame's
    // client any more.
    void DropIfUnheld(::Window window);
    bool Findable(const Entry& entry) const;
    ::Window ClientOf(::Window root_child) const;

    XConnection& m_connection;
    mutable std::mutex m_mutex;
    // The root's children, bottom-most first.
    std::vector<::Window> m_stack;
    // A window manager's frame and the client inside it.
    std::unordered_map<::Window, ::Window> m_client_of;
    std::unordered_map<::Window, Entry> m_entries;
    std::uint64_t m_next_generation { 1 };
    // Children of the root that exist but are not in the table, because
    // it was full when they came.
    std::size_t m_untracked { 0 };
    bool m_rereading { false };
    // Events the server made before the last list of the root's children
    // are in that list.
    bool m_have_tree { false };
    std::uint32_t m_tree_sequence { 0 };
    std::size_t m_reads { 0 };
};

}
