#pragma once

#include "ActionRunner.h"
#include "PanelOptions.h"
#include "PanelView.h"
#include "TerminalWatch.h"

#include "platform/window/WindowTypes.h"

#include <map>
#include <memory>
#include <optional>
#include <span>

namespace panel {

// The panel's one window: it shows the terminal's state and its own
// controls (PanelPainter, PanelLayout) and turns the pointer and the keys
// into what the terminal's hardware and system do, through the functions
// termctl uses. A hardware key is pressed and let go as the button or its
// key is (held meanwhile); the other commands run on an ActionRunner and
// say what came of them in the status. Each message has one handler,
// found through a table.
class PanelWindow {
public:
    static constexpr const WCHAR* kClassName = u"TerminalPanel";
    // How often the terminal's state is looked at.
    static constexpr UINT kLookInterval = 250;
    static constexpr UINT_PTR kLookTimer = 1;
    // An ActionRunner has outcomes to show.
    static constexpr UINT kActionDone = WM_APP + 1;

    using Handler = LRESULT (PanelWindow::*)(WPARAM wParam, LPARAM lParam);
    struct MessageHandler {
        UINT message;
        Handler handler;
    };
    static std::span<const MessageHandler> MessageHandlers();

    // Registers the class; the creation parameter is the PanelOptions.
    static ATOM Register(HINSTANCE instance);
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    PanelWindow(HWND hwnd, const PanelOptions& options);
    ~PanelWindow();
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

private:
    LRESULT OnCreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnChar(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionDone(WPARAM wParam, LPARAM lParam);

    // A hardware key held by one more hand (the pointer, a key), pressed
    // on the terminal when the first takes it and let go with the last.
    void Hold(ControlId id);
    void LetGo(ControlId id);
    // The press or the release of the hardware key a control works.
    void Signal(ControlId id, bool press);
    void ToggleCamera();
    void MoveSlider(ControlId id, int x);
    void ReportSignal();
    void Click(ControlId id);
    void InsertCard();
    void Say(const std::string& text, bool failed);
    void Look();
    void Repaint();

    HWND m_hwnd;
    PanelOptions m_options;
    TerminalWatch m_watch;
    PanelView m_view;
    std::unique_ptr<ActionRunner> m_runner;
    // The control the pointer pressed, while the button is held.
    std::optional<ControlId> m_pointer;
    std::map<ControlId, int> m_hands;
};

}
