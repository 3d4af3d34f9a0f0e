#pragma once

#include <string>
#include <sys/types.h>

namespace testing_support {

// A nested X server (Xephyr) showing an 800x480 screen as one window of
// another X server, the desktop, as the run command starts it. Leaves
// DISPLAY as it is.
class XephyrServer {
public:
    explicit XephyrServer(const std::string& desktop);
    ~XephyrServer();
    XephyrServer(const XephyrServer&) = delete;
    XephyrServer& operator=(const XephyrServer&) = delete;

    // Its own display, where the terminal's programs go.
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid { -1 };
    std::string m_display;
};

}
