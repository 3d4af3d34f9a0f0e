#pragma once

#include <X11/Xlib.h>

namespace ce {

class XConnection;

// Catches the X errors of the requests made while it lives, instead of
// Xlib's default of printing and ending the process: a window of another
// program can vanish between any two requests. Errors arrive
// asynchronously, so Failed() waits for the server to have answered
// everything sent so far. While it lives no other thread makes requests on
// the connection, so that their errors are never taken for its own.
// Display thread only (or before it runs).
class XErrorTrap {
public:
    explicit XErrorTrap(XConnection& connection);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    bool Failed();
    // The error code of the first failed request (0: none yet).
    int FirstError() const { return m_error; }

    // Xlib's handlers are process-wide: installed once, they record every
    // error by connection and request serial; errors outside any trap are
    // dropped.
    static void InstallHandlers();
    // An error that came among the events.
    static void Record(::Display* display, unsigned long serial, int code);

private:
    XConnection& m_connection;
    ::Display* m_display { nullptr };
    unsigned long m_first_serial { 0 };
    int m_error { 0 };
};

}
