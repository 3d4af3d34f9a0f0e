#pragma once

#include "XServerProcess.h"

#include <string>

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
    const std::string& display() const { return m_server.display; }

private:
    XServerProcess m_server;
};

}
