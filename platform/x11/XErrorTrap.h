#pragma once

#include <X11/Xlib.h>

namespace ce {

// Catches the X errors of the requests made while it lives, instead of
// Xlib's default of printing and ending the process: a window of another
// program can vanish between any two requests. Errors arrive
// asynchronously, so Failed() waits for the server to have answered
// everything sent so far.
class XErrorTrap {
public:
    explicit XErrorTrap(::Display* display);
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    bool Failed();
    // The error code of the first failed request (0: none yet).
    int FirstError() const { return m_error; }

    // Xlib's handlers are process-wide: installed once, they record every
    // error by connection and request serial; errors outside any trap are
    // dropped.
    static void InstallHandlers();

private:
    ::Display* m_display { nullptr };
    unsigned long m_first_serial { 0 };
    int m_error { 0 };
};

}
