/*
 * Checks how the launcher ties itself to the middleware library: with no library, with the sample
 * one, and with one that can register a client but not deregister it. The window tests run a main
 * window from creation to its WM_DESTROY, then compare the client number and the loaded state with
 * the "middleware" lines of the device trace. The last test loads and unloads the library without
 * a window.
 */
#include "DeviceTraceReader.h"
#include "MainWindowFixture.h"

#include "shell/MiddlewareApi.h"

namespace {

using launcher::shell::MiddlewareApi;
using testing_support::TraceOf;

// The handle as a decimal number, the form in which the trace writes it.
std::string Number(HWND window)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

class MiddlewareBinding : public testing_support::MainWindowTest {
protected:
    // Without config.ini the loop would end with code 18, and the tests here expect 0.
    MiddlewareBinding() { Configure(); }

    // The main window's whole life: made, then ended as the launcher ends
    // it.
    void RunLauncher()
    {
        CreateMainWindow();
        // The window outlives this message, so tests can still ask Launcher() after the loop has
        // ended.
        Post(WM_DESTROY, 0, 0);
        EXPECT_EQ(RunUntilIdle(), 0);
    }
};

TEST_F(MiddlewareBinding, WithoutTheLibraryTheLauncherRunsAndNothingIsRegistered)
{
    RunLauncher();
    EXPECT_EQ(Launcher().MiddlewareClient(), MiddlewareApi::kNoClient);
    EXPECT_FALSE(Launcher().Middleware().Loaded());
    EXPECT_TRUE(TraceOf("middleware").empty());
    EXPECT_TRUE(StateWritten());
}

TEST_F(MiddlewareBinding, TheSampleLibraryRegistersTheMainWindowAndDeregistersItAtTheEnd)
{
    InstallMiddleware(MIDDLEWARE_LIBRARY);
    CreateMainWindow();
    EXPECT_TRUE(Launcher().Middleware().Loaded());
    // Kept from before the teardown, to be found again in both trace lines.
    LONG client = Launcher().MiddlewareClient();
    EXPECT_NE(client, MiddlewareApi::kNoClient);
    // Every name of the table is looked up; the sample has the two the
    // launcher calls.
    EXPECT_NE(Launcher().Middleware().EntryPoint(MiddlewareApi::kRegisterClient), nullptr);
    EXPECT_NE(Launcher().Middleware().EntryPoint(MiddlewareApi::kDeregisterClient), nullptr);
    // A name the library lacks leaves its entry null and does not keep the library from loading.
    EXPECT_EQ(Launcher().Middleware().EntryPoint(MiddlewareApi::kGetGpsData), nullptr);

    Post(WM_DESTROY, 0, 0);
    EXPECT_EQ(RunUntilIdle(), 0);
    EXPECT_FALSE(Launcher().Middleware().Loaded());
    std::vector<std::string> trace = TraceOf("middleware");
    // Stops the test here on another count, as the lines below index the trace.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_NE(trace[0].find("\"request\":\"register_client\",\"hwnd\":" + Number(Main())
                  + ",\"client\":" + std::to_string(client)),
        std::string::npos)
        << trace[0];
    EXPECT_NE(trace[1].find("\"request\":\"deregister_client\",\"client\":" + std::to_string(client)
                  + ",\"reserved\":-1,\"ok\":true"),
        std::string::npos)
        << trace[1];
}

TEST_F(MiddlewareBinding, ALibraryWithoutDeregisterClientRegistersAndIsReleasedWithoutDeregistering)
{
    InstallMiddleware(REGISTER_ONLY_LIBRARY);
    RunLauncher();
    EXPECT_EQ(Launcher().MiddlewareClient(), 41);
    EXPECT_FALSE(Launcher().Middleware().Loaded()) << "released";
    std::vector<std::string> trace = TraceOf("middleware");
    // A single line means that no deregistration was traced, although the launcher held client 41.
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("register_client"), std::string::npos);
}

TEST(MiddlewareApi, EveryEntryPointIsGoneWithTheLibrary)
{
    testing_support::TempDevice device;
    // No fixture is used here, so the folder that the library is copied into has to be made by
    // hand.
    device.MakeFolder("ResidentFlash/Quilmet/Launcher");
    std::filesystem::copy_file(MIDDLEWARE_LIBRARY, device.Host("ResidentFlash/Quilmet/Launcher/MiddleWare.dll"));
    MiddlewareApi api;
    ASSERT_TRUE(api.Load());
    // Shows that an entry was filled before Unload; otherwise the null checks below would prove
    // little.
    ASSERT_NE(api.RegisterClient(), nullptr);
    api.Unload();
    EXPECT_FALSE(api.Loaded());
    for (int entry = 0; entry < MiddlewareApi::kEntryCount; ++entry)
        EXPECT_EQ(api.EntryPoint(static_cast<MiddlewareApi::Entry>(entry)), nullptr) << entry;
}

}
