// The sample terminal's middleware, loaded as the launcher loads it.

#include "DeviceTraceReader.h"
#include "SampleMiddleware.h"

#include "ClientList.h"
#include "platform/window/WindowApi.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::TraceOf;

class Middleware : public ::testing::Test {
protected:
    // Registers the window class on every call. A test that makes two windows registers the same
    // name twice, so the result is not checked and only the returned window counts.
    HWND CreateClientWindow(LPCWSTR title)
    {
        WNDCLASSW window_class {};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.lpszClassName = u"MiddlewareClient";
        RegisterClassW(&window_class);
        return CreateWindowExW(
            0, u"MiddlewareClient", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }

    // Writes a window handle as a decimal number, the form in which the trace lines give "hwnd".
    static std::string Number(const void* window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

    // The order of these two members matters: the middleware is copied into the current device
    // root, so the device must exist first. Destruction runs in reverse and unloads the library
    // before its folder is deleted.
    testing_support::TempDevice m_device;
    testing_support::SampleMiddleware m_middleware;
};

TEST_F(Middleware, RegistersWindowsAndAcceptsTheirDeregistrationAndTracesEveryCall)
{
    HWND main_window = CreateClientWindow(u"Launcher");
    HWND other_window = CreateClientWindow(u"Other");
    LONG client = m_middleware.Register(main_window);
    LONG other = m_middleware.Register(other_window);
    EXPECT_NE(client, -1);
    EXPECT_NE(other, -1);
    EXPECT_NE(client, other);
    std::vector<middleware::Client> clients = middleware::ClientList::Live();
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clients[0].handle, client);
    EXPECT_EQ(clients[0].window, main_window);
    // The library runs inside the test program, so the process recorded for the client is the test
    // itself.
    EXPECT_EQ(clients[0].pid, static_cast<long>(getpid()));

    EXPECT_EQ(m_middleware.Deregister(client), TRUE);
    EXPECT_EQ(m_middleware.Deregister(client), FALSE) << "a client goes once";
    EXPECT_EQ(m_middleware.Register(nullptr), -1) << "no window, no client";
    // Destroying the window does not deregister its client. The window can no longer be
    // registered, yet the earlier client stays in the live list below, because the program that
    // registered it still runs.
    DestroyWindow(other_window);
    EXPECT_EQ(m_middleware.Register(other_window), -1) << "a destroyed window is no window";
    ASSERT_EQ(middleware::ClientList::Live().size(), 1u);
    EXPECT_EQ(middleware::ClientList::Live()[0].handle, other);

    std::vector<std::string> trace = TraceOf("middleware");
    std::string c = std::to_string(client);
    // One entry for each of the six calls above, in call order. They are searched for inside the
    // trace lines, so whatever precedes "request" is not compared. The reserved value -1 is the
    // second argument that SampleMiddleware::Deregister passes.
    std::vector<std::string> expected = {
        "\"request\":\"register_client\",\"hwnd\":" + Number(main_window) + ",\"client\":" + c + "}",
        "\"request\":\"register_client\",\"hwnd\":" + Number(other_window) + ",\"client\":" + std::to_string(other)
            + "}",
        "\"request\":\"deregister_client\",\"client\":" + c + ",\"reserved\":-1,\"ok\":true}",
        "\"request\":\"deregister_client\",\"client\":" + c + ",\"reserved\":-1,\"ok\":false,\"error\":6}",
        "\"request\":\"register_client\",\"hwnd\":0,\"client\":-1}",
        "\"request\":\"register_client\",\"hwnd\":" + Number(other_window) + ",\"client\":-1}",
    };
    ASSERT_EQ(trace.size(), expected.size());
    for (std::size_t i = 0; i < trace.size(); ++i)
        EXPECT_NE(trace[i].find(expected[i]), std::string::npos) << trace[i];
    DestroyWindow(main_window);
}

TEST_F(Middleware, ClientsOfAProgramThatEndedAreForgotten)
{
    pid_t ended = 0;
    char program[] = "/bin/true";
    char* argv[] = { program, nullptr };
    ASSERT_EQ(posix_spawn(&ended, program, nullptr, nullptr, argv, environ), 0);
    // An ended child keeps its process id until it is waited for, so it is reaped before the id is
    // written down as that of an ended program.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    m_device.WriteFile(".device/middleware.clients", "4 123456 " + std::to_string(ended) + "\n");
    EXPECT_TRUE(middleware::ClientList::Live().empty());

    HWND window = CreateClientWindow(u"Launcher");
    // The client file starts with a record numbered 4, but that record's program is gone, so the
    // new client gets 1.
    EXPECT_EQ(m_middleware.Register(window), 1) << "the ended program's client no longer counts";
    EXPECT_EQ(middleware::ClientList::Live().size(), 1u);
    // Registering also rewrites the file: the old record's 123456 is gone from the disk and not
    // merely skipped when reading.
    EXPECT_EQ(m_device.ReadFile(".device/middleware.clients").find("123456"), std::string::npos);
    DestroyWindow(window);
}

}
