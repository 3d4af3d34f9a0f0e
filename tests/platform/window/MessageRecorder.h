#pragma once

#include "platform/window/MessageSource.h"
#include "platform/window/WindowApi.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// One message as a window procedure saw it.
struct Seen {
    HWND hwnd { nullptr };
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    bool outside { false };
    DWORD thread { 0 };
};

// Windows whose procedure records every message it gets and runs a
// test's handler for the messages the test cares about. The recorder
// travels in the creation parameter, so each test has its own state.
class MessageRecorder {
public:
    using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    static constexpr const WCHAR* kClass = u"RecorderWindow";

    HWND Create(LPCWSTR title, DWORD style = 0, DWORD ex_style = 0, LPCWSTR class_name = kClass, HWND parent = nullptr);

    void On(UINT message, Handler handler);

    // The messages seen so far, optionally only those in `wanted`; the
    // log is cleared by Clear.
    std::vector<Seen> Log();
    std::vector<UINT> Messages(const std::vector<UINT>& wanted = {});
    void Clear();

    // Dispatches everything waiting for this thread, without blocking.
    static int Pump();

    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::mutex m_mutex;
    std::vector<Seen> m_log;
    std::map<UINT, Handler> m_handlers;
    std::vector<HWND> m_windows;
};

// The names of messages, so that a failing sequence reads well.
std::string MessageName(UINT message);
std::string Describe(const std::vector<UINT>& messages);

}
