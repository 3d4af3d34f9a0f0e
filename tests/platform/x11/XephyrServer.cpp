/*
 * Keeps a Xephyr running for the lifetime of the object, pointing DISPLAY at the desktop only
 * while the server starts and putting it back on success and failure alike.
 */
#include "XephyrServer.h"

#include <cstdlib>
#include <optional>

namespace testing_support {

XephyrServer::XephyrServer(const std::string& desktop)
{
    // Xephyr finds the desktop by DISPLAY; this process keeps its own.
    const char* own = std::getenv("DISPLAY");
    // Copied, because the setenv below can invalidate what getenv returned.
    std::optional<std::string> saved = own ? std::optional<std::string>(own) : std::nullopt;
    setenv("DISPLAY", desktop.c_str(), 1);
    auto restore = [&] {
        if (saved)
            setenv("DISPLAY", saved->c_str(), 1);
        else
            unsetenv("DISPLAY");
    };
    try {
        m_server = StartXServer("Xephyr", { "-screen", "800x480x24", "-no-host-grab", "-nolisten", "tcp", "-noreset" });
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

XephyrServer::~XephyrServer()
{
    StopXServer(m_server);
}

}
