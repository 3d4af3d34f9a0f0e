/*
 * Ties an Xvfb to the object's lifetime and points DISPLAY at it once it is up.
 */
#include "XvfbServer.h"

#include <cstdlib>

namespace testing_support {

XvfbServer::XvfbServer(const std::string& size)
    : m_server(StartXServer("Xvfb", { "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset" }))
{
    setenv("DISPLAY", m_server.display.c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    StopXServer(m_server);
}

}
