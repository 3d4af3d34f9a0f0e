/*
 * Shows message boxes as X windows and turns clicks, close requests and WM_COMMANDs into answers.
 * Show draws the picture on the calling thread, then creates and registers the window on the
 * display thread. The three ways of answering find the box by its window and meet in Answer, which
 * drops the window and passes the result to MessageBoxPolicy. The Box entry itself stays in
 * m_boxes until Hide removes it.
 */
#include "platform/x11/X11MessageBoxes.h"

#include "platform/window/MessageBoxPolicy.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/PixelFormat.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace ce {

X11MessageBoxes::X11MessageBoxes(XConnection& connection, const PixelFormat& format, DisplayThread& thread,
    X11Windows& windows, WindowDirectory& directory, SIZE screen_size)
    : m_connection(connection)
    , m_format(format)
    , m_thread(thread)
    , m_windows(windows)
    , m_directory(directory)
    , m_screen_size(screen_size)
{
}

X11MessageBoxes::~X11MessageBoxes() = default;

bool X11MessageBoxes::Show(int id, HWND owner, WStringView caption, WStringView text, UINT type)
{
    // Drawn here, with the GDI of the calling thread; shown by the display
    // thread.
    auto box = std::make_unique<Box>();
    box->id = id;
    box->owner = owner;
    box->type = type;
    box->picture = MessageBoxPicture::Draw(caption, text, type, m_screen_size);
    bool shown = false;
    // The lambda works on this function's locals by reference, and shown is read right after, so
    // this relies on Call returning once the lambda has run.
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        ::Display* display = m_connection.display();
        const XAtoms& atoms = m_connection.atoms();
        ::Window window = X11Window::CreateHidden(m_connection, m_format);
        if (window == None)
            return;
        box->window = std::make_unique<X11Window>(m_connection, m_format, window);
        box->window->Describe(u"Dialog", WString(caption), WS_CAPTION, 0, box->picture.placement());
        // Type, modal state and owner are written while the window is still hidden, because a
        // window manager reads them when the window is mapped.
        m_connection.WriteCardinals(
            window, atoms.net_wm_window_type, XA_ATOM, { static_cast<long>(atoms.net_wm_window_type_dialog) });
        m_connection.WriteCardinals(
            window, atoms.net_wm_state, XA_ATOM, { static_cast<long>(atoms.net_wm_state_modal) });
        if (::Window owner_window = XWindowOf(owner); m_windows.Contains(owner_window))
            XSetTransientForHint(display, window, owner_window);
        m_connection.WriteText(window, atoms.w32_box_text, Utf8FromWide(text));
        m_connection.WriteCardinals(window, atoms.w32_box_type, XA_CARDINAL, { static_cast<long>(type) });
        const Surface& surface = *box->picture.surface();
        box->window->Present(surface, surface.Bounds());
        XErrorTrap trap(m_connection);
        box->window->Show(true);
        // This program's own lookups find it from now on.
        m_directory.NoteOwn(window, WindowDirectory::OwnWindow::Box, u"Dialog", WString(caption));
        // Added before the raise, so that KeepAboveOwners lifts the new box as well.
        m_boxes.push_back(std::move(box));
        KeepAboveOwners();
        // Other programs find the box once this returns.
        shown = !trap.Failed();
    });
    return shown;
}

void X11MessageBoxes::Hide(int id)
{
    // Waited for: once the box is answered, this program's own lookups no
    // longer find it.
    m_thread.Call([this, id] {
        std::erase_if(m_boxes, [this, id](const auto& box) {
            if (box->id != id)
                return false;
            if (box->window)
                m_directory.ForgetOwn(box->window->window());
            return true;
        });
    });
}

// Skips a box that was answered but not yet hidden: its window is already gone, so later events no
// longer reach it.
X11MessageBoxes::Box* X11MessageBoxes::Find(::Window window) const
{
    for (const auto& box : m_boxes) {
        if (box->window && box->window->window() == window)
            return box.get();
    }
    return nullptr;
}

// Counts an answered box too until Hide has run, so the owner's input stays taken until then.
bool X11MessageBoxes::HasBoxFor(HWND owner) const
{
    return std::any_of(m_boxes.begin(), m_boxes.end(), [owner](const auto& box) { return box->owner == owner; });
}

bool X11MessageBoxes::TakeCommand(::Window window, const WireMessage& wire)
{
    Box* box = Find(window);
    // A named message carries an atom in place of its number, so its value must not be compared
    // with WM_COMMAND.
    if (!box || wire.named || wire.message != WM_COMMAND)
        return false;
    int answer = LOWORD(wire.wParam);
    std::vector<int> answers = MessageBoxPicture::Answers(box->type);
    if (std::find(answers.begin(), answers.end(), answer) == answers.end())
        return false;
    Answer(*box, answer);
    return true;
}

void X11MessageBoxes::Close(::Window window)
{
    Box* box = Find(window);
    if (!box)
        return;
    // A lone button is the answer whatever it is, so a box with just OK gives IDOK. With Yes and
    // No there is no cancel and more than one choice, so the request is ignored and the box stays
    // open.
    std::vector<int> answers = MessageBoxPicture::Answers(box->type);
    if (std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end() || answers.size() == 1)
        Answer(*box, answers.size() == 1 ? answers.front() : IDCANCEL);
}

bool X11MessageBoxes::HandleButton(const XButtonEvent& event)
{
    Box* box = Find(event.window);
    if (!box)
        return false;
    int answer = box->picture.AnswerAt(event.x, event.y);
    if (event.type == ButtonPress) {
        box->pressed = answer;
    } else {
        // An answer of 0 means no button was hit. Pressing Yes and releasing on No gives nothing,
        // as the two differ.
        if (answer && answer == box->pressed)
            Answer(*box, answer);
        // The box is still there after Answer, which resets its window but leaves the entry in
        // m_boxes.
        box->pressed = 0;
    }
    return true;
}

void X11MessageBoxes::KeepAboveOwners()
{
    if (m_connection.lost())
        return;
    // Each raise goes on top of the one before, so the box opened last ends up highest, with the
    // top-most windows raised after it.
    for (const auto& box : m_boxes) {
        if (box->window)
            XRaiseWindow(m_connection.display(), box->window->window());
    }
    m_windows.RaiseTopMost();
}

void X11MessageBoxes::Answer(Box& box, int answer)
{
    int id = box.id;
    // The box goes at once, even while its owner's thread is busy; the
    // answer wakes the modal loop.
    box.window.reset();
    MessageBoxPolicy::Answer(id, answer);
}

}
