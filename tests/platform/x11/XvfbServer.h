#pragma once

#include "XServerProcess.h"

#include <string>

namespace testing_support {

// A private X server (Xvfb, 800x480 unless told, 24-bit colour, no window
// manager) for one test program, so that tests running side by side never
// see each other's windows. Sets DISPLAY for this process and the
// processes it starts.
class XvfbServer {
public:
    explicit XvfbServer(const std::string& size = "800x480");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return m_server.display; }

private:
    XServerProcess m_server;
};

}
