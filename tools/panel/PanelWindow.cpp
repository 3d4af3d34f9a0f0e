/*
 * Turns window messages into commands for the terminal and keeps the picture's data current.
 * WindowProc ties one object to the window at WM_CREATE and sends it messages through the table
 * until WM_NCDESTROY deletes it. Handlers change m_view, the state the painter reads, and ask for
 * a repaint. Hardware keys are signalled straight from the handler, while slower commands go to
 * m_runner as lambdas whose outcome text comes back with kActionDone. A timer looks at the
 * terminal in between, so that changes made elsewhere show too.
 */
#include "PanelWindow.h"

#include "PanelPainter.h"

#include "terminal/Failures.h"
#include "terminal/HardwareKey.h"
#include "terminal/LauncherControl.h"
#include "terminal/Modem.h"
#include "terminal/SdCard.h"
#include "terminal/TerminalScreen.h"

#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace panel {

namespace {


// The restart waits this long for the old launcher to end, and as long
// again for the new one to answer.
constexpr auto kLauncherPatience = std::chrono::seconds(15);

// The name of the hardware key a control works, as termctl key names it.
const char* KeyName(ControlId id)
{
    // The default takes in every id not listed, so a new control that works a hardware key needs
    // its own case here or it would work the camera's line.
    switch (id) {
    case ControlId::CallService:
        return "callservice";
    case ControlId::LauncherKey:
        return "launcher";
    case ControlId::VolumeDown:
        return "voldown";
    case ControlId::VolumeUp:
        return "volup";
    default:
        return "rearcam";
    }
}

POINT PointOf(LPARAM lParam)
{
    // The casts to short keep the sign: a coordinate word of 0xFFFF reads as -1, not 65535.
    return POINT { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
}

bool Inside(const RECT& rect, POINT point)
{
    // Right and bottom are outside: with left 10 and right 20, x from 10 to 19 counts.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

std::string Decibels(float value)
{
    // %g drops trailing zeros, so -84.0 reads "-84" and -6.5 reads "-6.5"; its six significant
    // digits fit the buffer even with an exponent.
    char text[16];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// A folder typed as a person types it: "~/" is the home folder. Nothing
// else of a shell's reading applies.
std::string HostFolder(const std::u16string& typed)
{
    std::string folder = ce::Utf8FromWide(typed);
    std::size_t first = folder.find_first_not_of(" \t");
    std::size_t last = folder.find_last_not_of(" \t");
    // A text of blanks alone becomes empty, which InsertCard takes as a wish for the sample card.
    folder = first == std::string::npos ? std::string() : folder.substr(first, last - first + 1);
    const char* home = std::getenv("HOME");
    // substr(1) drops only the tilde: with HOME as /home/user, "~/cards" becomes /home/user/cards.
    // "~other/cards" stays as typed, and so does everything when HOME is unset.
    if (home && (folder == "~" || folder.starts_with("~/")))
        folder = home + folder.substr(1);
    return folder;
}

std::string ScreenshotName()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char name[64];
    // Fixed-width fields from year down to second make the names sort by the local time of the
    // shot.
    std::strftime(name, sizeof name, "terminal-%Y%m%d-%H%M%S.png", &local);
    return name;
}

}

std::span<const PanelWindow::MessageHandler> PanelWindow::MessageHandlers()
{
    using Self = PanelWindow;
    // Static, because the returned span points into it. The count must match the entries: a larger
    // one would leave a zeroed entry, which matches message 0 with a null handler.
    static constexpr std::array<Self::MessageHandler, 13> kMessageHandlers { {
    { WM_CREATE, &Self::OnCreate },
    { WM_CLOSE, &Self::OnClose },
    { WM_DESTROY, &Self::OnDestroy },
    { WM_PAINT, &Self::OnPaint },
    { WM_ERASEBKGND, &Self::OnEraseBackground },
    { WM_TIMER, &Self::OnTimer },
    { WM_LBUTTONDOWN, &Self::OnButtonDown },
    { WM_MOUSEMOVE, &Self::OnMouseMove },
    { WM_LBUTTONUP, &Self::OnButtonUp },
    { WM_KEYDOWN, &Self::OnKeyDown },
    { WM_KEYUP, &Self::OnKeyUp },
    { WM_CHAR, &Self::OnChar },
    { Self::kActionDone, &Self::OnActionDone },
} };
    return kMessageHandlers;
}

ATOM PanelWindow::Register(HINSTANCE instance)
{
    WNDCLASSW description {};
    description.lpfnWndProc = &PanelWindow::WindowProc;
    description.hInstance = instance;
    description.lpszClassName = kClassName;
    return RegisterClassW(&description);
}

LRESULT PanelWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object is made before the lookup below, so this same WM_CREATE goes on to OnCreate.
    // Messages that come earlier find no object and get the default handling, as do all of them if
    // the creation parameter is null.
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (const auto* options = static_cast<const PanelOptions*>(create->lpCreateParams))
            SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new PanelWindow(hwnd, *options)));
    }
    auto* window = reinterpret_cast<PanelWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    if (!window)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // WM_NCDESTROY is the last message a window gets, so the object is freed here and not in
    // OnDestroy, which still runs on it. The slot is cleared first, so that no later lookup finds
    // a deleted object.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
        delete window;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    for (const MessageHandler& entry : MessageHandlers()) {
        if (entry.message == message)
            return (window->*entry.handler)(wParam, lParam);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

PanelWindow::PanelWindow(HWND hwnd, const PanelOptions& options)
    : m_hwnd(hwnd)
    , m_options(options)
{
    // The options are copied, so the caller's need to last only through the creation. m_runner
    // stays null until OnCreate.
    m_view.card_folder = ce::WideFromUtf8(options.card);
}

PanelWindow::~PanelWindow() = default;

LRESULT PanelWindow::OnCreate(WPARAM, LPARAM)
{
    m_runner = std::make_unique<ActionRunner>(m_hwnd, kActionDone);
    // Looking now gives the first paint a state to show without waiting for the first tick.
    Look();
    SetTimer(m_hwnd, kLookTimer, kLookInterval, nullptr);
    return 0;
}

LRESULT PanelWindow::OnClose(WPARAM, LPARAM)
{
    // This leads to WM_DESTROY, where the clean-up and the quit message are, so a window destroyed
    // without WM_CLOSE ends the same way.
    DestroyWindow(m_hwnd);
    return 0;
}

LRESULT PanelWindow::OnDestroy(WPARAM, LPARAM)
{
    KillTimer(m_hwnd, kLookTimer);
    // No key stays down on the terminal once the panel has gone; the camera
    // line stays as it was set, as a wire does.
    for (auto& [id, hands] : m_hands) {
        // Signal and not LetGo: a key held by both pointer and keyboard has a count of 2, and one
        // LetGo would only bring it to 1.
        if (hands > 0)
            Signal(id, false);
    }
    m_hands.clear();
    // The runner goes while the window it reports to still exists.
    m_runner.reset();
    PostQuitMessage(0);
    return 0;
}

LRESULT PanelWindow::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint;
    // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
    HDC hdc = BeginPaint(m_hwnd, &paint);
    PanelPainter::Paint(hdc, m_watch.state(), m_view);
    EndPaint(m_hwnd, &paint);
    return 0;
}

LRESULT PanelWindow::OnEraseBackground(WPARAM, LPARAM)
{
    // The painter covers the whole window.
    return 1;
}

LRESULT PanelWindow::OnTimer(WPARAM wParam, LPARAM)
{
    if (wParam == kLookTimer)
        Look();
    return 0;
}

LRESULT PanelWindow::OnButtonDown(WPARAM, LPARAM lParam)
{
    POINT point = PointOf(lParam);
    const Control* control = PanelLayout::At(point);
    bool was_focused = m_view.field_focused;
    // A press anywhere but on the field takes the focus from it, even on empty ground, where the
    // lost focus is the one thing to repaint.
    m_view.field_focused = control && control->kind == ControlKind::Field;
    if (!control) {
        if (was_focused)
            Repaint();
        return 0;
    }
    m_pointer = control->id;
    switch (control->kind) {
    case ControlKind::Hold:
        Hold(control->id);
        break;
    case ControlKind::Slider:
        MoveSlider(control->id, point.x);
        break;
    case ControlKind::Toggle:
    case ControlKind::Button:
        // Toggles and buttons only look pressed for now; they act in OnButtonUp, so the pointer
        // can still slide off to cancel.
        m_view.held.insert(control->id);
        break;
    case ControlKind::Field:
        // The field has nothing to let go, so the coming button-up is made to pass it by.
        m_pointer.reset();
        break;
    }
    Repaint();
    return 0;
}

LRESULT PanelWindow::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (!m_pointer || !(wParam & MK_LBUTTON))
        return 0;
    // The control that was pressed counts, not the one under the pointer, so a slider goes on
    // following after the pointer leaves its track.
    const Control& control = PanelLayout::Of(*m_pointer);
    if (control.kind == ControlKind::Slider)
        MoveSlider(control.id, PointOf(lParam).x);
    return 0;
}

LRESULT PanelWindow::OnButtonUp(WPARAM, LPARAM lParam)
{
    if (!m_pointer)
        return 0;
    const Control& control = PanelLayout::Of(*m_pointer);
    m_pointer.reset();
    bool over = Inside(control.rect, PointOf(lParam));
    switch (control.kind) {
    case ControlKind::Hold:
        // A held key is let go wherever the pointer is by now; only toggles and buttons ask
        // whether it is still over them.
        LetGo(control.id);
        break;
    case ControlKind::Toggle:
        m_view.held.erase(control.id);
        if (over)
            ToggleCamera();
        break;
    case ControlKind::Button:
        m_view.held.erase(control.id);
        if (over)
            Click(control.id);
        break;
    case ControlKind::Slider:
    case ControlKind::Field:
        break;
    }
    Repaint();
    return 0;
}

LRESULT PanelWindow::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    // What is typed into the folder goes as characters: Return and Escape
    // too, so that they come after the characters typed before them.
    if (m_view.field_focused)
        return 0;
    // A key held down repeats; it is still the one press.
    bool repeat = (static_cast<DWORD>(lParam) & (1u << 30)) != 0;
    const Control* control = PanelLayout::OfKey(wParam);
    if (!control || repeat)
        return 0;
    // A keyed control that is not a Hold is taken for the camera toggle, so a key given to any
    // other kind in PanelLayout needs a branch here.
    if (control->kind == ControlKind::Hold)
        Hold(control->id);
    else
        ToggleCamera();
    Repaint();
    return 0;
}

LRESULT PanelWindow::OnKeyUp(WPARAM wParam, LPARAM)
{
    const Control* control = PanelLayout::OfKey(wParam);
    // Focus is not asked about: a key pressed before the field was clicked must still come up. One
    // whose press went into the field finds a count of 0 if nothing else holds the control.
    if (control && control->kind == ControlKind::Hold && m_hands[control->id] > 0) {
        LetGo(control->id);
        Repaint();
    }
    return 0;
}

LRESULT PanelWindow::OnChar(WPARAM wParam, LPARAM)
{
    if (!m_view.field_focused)
        return 0;
    auto character = static_cast<char16_t>(wParam);
    if (character == u'\r')
        InsertCard();
    // Return and Escape both leave the field and keep its text; only Return inserts the card.
    // Backspace on an empty field and other control characters, such as Tab, match no branch and
    // are dropped.
    if (character == u'\r' || character == 0x1B)
        m_view.field_focused = false;
    else if (character == u'\b' && !m_view.card_folder.empty())
        m_view.card_folder.pop_back();
    else if (character >= 0x20)
        m_view.card_folder.push_back(character);
    Repaint();
    return 0;
}

LRESULT PanelWindow::OnActionDone(WPARAM, LPARAM)
{
    // Several outcomes may be waiting; each Say replaces the one before, so the last stays in the
    // status.
    for (const ActionRunner::Outcome& outcome : m_runner->Take())
        Say(outcome.text, outcome.failed);
    // The command may have changed the terminal, and this shows it without waiting for the next
    // tick.
    Look();
    return 0;
}

void PanelWindow::Hold(ControlId id)
{
    // Pointer down takes the count from 0 to 1 and presses; the key joining makes it 2, silently.
    // Pointer up brings it to 1, and only the key's release, to 0, lets go.
    if (m_hands[id]++ > 0)
        return;
    m_view.held.insert(id);
    Signal(id, true);
}

void PanelWindow::LetGo(ControlId id)
{
    // The test for 0 comes first, so a release without a press cannot take the count below 0 and
    // upset the next Hold.
    if (m_hands[id] == 0 || --m_hands[id] > 0)
        return;
    m_view.held.erase(id);
    Signal(id, false);
}

void PanelWindow::Signal(ControlId id, bool press)
{
    // The result is used without a test, so each name KeyName gives must be one that Named knows.
    std::optional<terminal::HardwareKey> key = terminal::HardwareKey::Named(KeyName(id));
    try {
        if (press)
            key->Press();
        else
            key->Release();
    } catch (const terminal::Failure& failure) {
        Say(failure.what(), true);
    }
}

void PanelWindow::ToggleCamera()
{
    m_view.camera_on = !m_view.camera_on;
    // Said before the signal, so that a failure in Signal replaces this text and not the other way
    // round.
    Say(m_view.camera_on ? "The rear camera's line is on" : "The rear camera's line is off", false);
    Signal(ControlId::RearCamera, m_view.camera_on);
}

void PanelWindow::MoveSlider(ControlId id, int x)
{
    int value = PanelLayout::SliderValue(PanelLayout::Of(id), x);
    int& shown = id == ControlId::Rssi ? m_view.rssi_dbm : m_view.ecio_db;
    // An unmoved slider sends nothing, except when the terminal has no signal or one with an RSSI
    // of 0: then a press on the same spot reports the shown values again.
    if (value == shown && m_watch.state().modem && m_watch.state().modem->rssi_dbm != 0.0f)
        return;
    // Written through the reference before ReportSignal, which reads both sliders' values from
    // m_view.
    shown = value;
    ReportSignal();
    Repaint();
}

void PanelWindow::ReportSignal()
{
    middleware::ModemSignal signal { static_cast<float>(m_view.rssi_dbm), static_cast<float>(m_view.ecio_db) };
    // The signal is copied into the lambda, so moving a slider later does not change this report.
    // The level in the text comes from the same AntennaLevel that TerminalState offers for the
    // terminal's own signal.
    m_runner->Run("modem", [signal] {
        terminal::Modem::Report(signal);
        TerminalState reported;
        reported.modem = signal;
        return "The modem reports " + Decibels(signal.rssi_dbm) + " dBm, Ec/Io " + Decibels(signal.ecio_db)
            + " dB: antenna level " + std::to_string(reported.AntennaLevel());
    });
}

void PanelWindow::Click(ControlId id)
{
    // The lambdas use no member of the window: what they need is captured by value, and what they
    // return is the text for the status. An id without a case does nothing.
    switch (id) {
    case ControlId::NoModem:
        m_runner->Run("modem", [] {
            terminal::Modem::Report(terminal::Modem::kNoMeasurement);
            return std::string("The modem reports no measurement, as a terminal without one: antenna level 0");
        });
        break;
    case ControlId::CardInsert:
        InsertCard();
        break;
    case ControlId::CardRemove:
        m_runner->Run("card", [] {
            terminal::SdCard::Remove();
            return std::string("The card is out of its slot");
        });
        break;
    case ControlId::Backup:
        m_runner->Run("backup", [] {
            terminal::LauncherControl::Backup();
            return std::string("Backup message sent: the memory disk's navigation data goes back to flash");
        });
        break;
    case ControlId::PowerSave:
        m_runner->Run("power", [] {
            terminal::LauncherControl::SaveForPowerMode();
            return std::string("Power mode sent: the launcher saves its state");
        });
        break;
    case ControlId::ServiceTaps:
        m_runner->Run("taps", [] {
            terminal::LauncherControl::EnterServiceTaps();
            return std::string("Service taps entered: the launcher asks whether to quit");
        });
        break;
    case ControlId::LeaveToDesktop:
        m_runner->Run("leave", [] {
            terminal::LauncherControl::LeaveToDesktop();
            return std::string("Sent the launcher to the desktop");
        });
        break;
    case ControlId::RestartLauncher:
        // The restart can take up to both waits, so the status says what is going on until the
        // outcome replaces it.
        Say("Restarting the launcher", false);
        m_runner->Run("restart", [] {
            DWORD id = terminal::LauncherControl::Restart(kLauncherPatience);
            std::string said = "The launcher started again (process " + std::to_string(id) + ")";
            // The modem tells a new client its signal, as it goes on
            // measuring: the antenna shows at once.
            if (std::optional<middleware::ModemSignal> signal = terminal::Modem::Signal()) {
                terminal::Modem::Report(*signal);
                said += "; the modem reported its signal to it";
            }
            return said;
        });
        break;
    case ControlId::Screenshot: {
        // Built before the command is handed over, so the name carries the time of the click.
        std::string path = m_options.shots + "/" + ScreenshotName();
        m_runner->Run("screenshot", [path] {
            terminal::TerminalScreen::SaveScreenshot(path);
            return "The terminal's screen is in " + path;
        });
        break;
    }
    default:
        break;
    }
}

void PanelWindow::InsertCard()
{
    std::string folder = HostFolder(m_view.card_folder);
    // The sample stands in for an empty field only in this command; the field itself stays empty.
    if (folder.empty())
        folder = m_options.sample + "/SDMMC/kaTrip/VXRoad";
    m_runner->Run("card", [folder] {
        terminal::SdCard::Content card = terminal::SdCard::Insert(folder);
        return "Card in with " + std::to_string(card.files) + (card.files == 1 ? " file" : " files") + " from "
            + folder + (card.map_data ? "; the launcher takes the map data into flash at its next start" : "");
    });
}

void PanelWindow::Say(const std::string& text, bool failed)
{
    m_view.status = ce::WideFromUtf8(text);
    // Set along with the text each time, so an earlier failure does not mark a later success.
    m_view.status_failed = failed;
    Repaint();
}

void PanelWindow::Look()
{
    // A copy, since Look may change the state; a reference would compare the new signal with
    // itself.
    std::optional<middleware::ModemSignal> before = m_watch.state().modem;
    if (!m_watch.Look())
        return;
    // A signal set from elsewhere (termctl modem) moves the sliders, unless
    // a hand is on one of them.
    const std::optional<middleware::ModemSignal>& now = m_watch.state().modem;
    bool dragging = m_pointer && PanelLayout::Of(*m_pointer).kind == ControlKind::Slider;
    // An RSSI of 0 leaves the sliders where they stand, and so does a signal that has not changed.
    if (now && now != before && now->rssi_dbm != 0.0f && !dragging) {
        // Rounded, not cut: -84.6 becomes -85, where a plain cast would give -84.
        m_view.rssi_dbm = static_cast<int>(std::lround(now->rssi_dbm));
        m_view.ecio_db = static_cast<int>(std::lround(now->ecio_db));
    }
    Repaint();
}

void PanelWindow::Repaint()
{
    // This only marks the window, so several calls in one handler end in one WM_PAINT.
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

}
