#pragma once

#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// One message as a window of the other programs (or the launcher's main
// window) received it.
struct Received {
    std::string window; // the window's title, or its class when untitled
    HWND hwnd { nullptr };
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    bool sent { false }; // sent, the sender waiting; otherwise posted
    // WM_COPYDATA: the record's kind and bytes, copied during the call.
    ULONG_PTR copy_kind { 0 };
    std::string copy_bytes;
    // A popup text handed to the main window (screen code 7 of 2027 or
    // 2028), copied during the call.
    std::optional<ce::WString> text;
};

// The gist of a received message, for tables of expected sequences.
enum class Via { Post, Send };
struct Delivery {
    std::string window;
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    Via via { Via::Post };

    bool operator==(const Delivery&) const = default;
};
std::vector<Delivery> Deliveries(const std::vector<Received>& log);

// The other programs of the terminal played inside the test program, on the
// null display: windows with the class and title of a program whose
// procedures record every message they get, posted or sent (painting
// aside), and answer
// like a program that handled it. The launcher's main window is played the
// same way. Everything runs on the test's thread: sends arrive at once,
// posts wait in the queue until RunUntilIdle dispatches them, which is how
// their delivery is told from a send.
class OtherPrograms {
public:
    static constexpr const WCHAR* kMainClass = u"LAUNCHER";
    static constexpr const WCHAR* kMainTitle = u"Launcher";

    OtherPrograms();
    ~OtherPrograms();
    OtherPrograms(const OtherPrograms&) = delete;
    OtherPrograms& operator=(const OtherPrograms&) = delete;

    // A running program's top-level window, shown unless `hidden`.
    HWND Start(LPCWSTR class_name, LPCWSTR title, bool hidden = false);
    // A program whose window is known by its title only.
    HWND Start(LPCWSTR title, bool hidden = false) { return Start(u"OtherProgram", title, hidden); }
    // The launcher's main window: hidden, as before the home screen shows.
    HWND StartMainWindow();
    // The program ends: its window goes away.
    void End(HWND hwnd);

    // Dispatches every posted message of this thread until the queue is
    // empty.
    void RunUntilIdle();

    // Everything received so far, in order of arrival, over every window.
    std::vector<Received> Log() const;
    // Only the given messages, or only what one window received.
    std::vector<Received> Log(std::initializer_list<UINT> messages) const;
    std::vector<Received> LogOf(HWND hwnd) const;
    void Clear();

private:
    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    struct State;
    std::unique_ptr<State> m_state;
};

// Readable failures for sequences of received messages.
void PrintTo(const Delivery& delivery, std::ostream* out);

}
