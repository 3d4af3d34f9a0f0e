// termctl modem: the modem's signal reaching the window registered with the
// sample middleware, through the X server.

#include "PeerProcess.h"
#include "SampleMiddleware.h"

#include "platform/window/WindowApi.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testing_support::RunTermctlPumping;

// One received WM_COPYDATA record. The bytes are copied, because the sender's data is valid only
// while the message is being handled.
struct Report {
    ULONG_PTR kind { 0 };
    std::vector<BYTE> bytes;
};

// A top-level window that keeps the WM_COPYDATA records it receives.
LRESULT ClientProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        // CreateClient stores this pointer only after the window has been created. Messages that
        // arrive during creation do not use it and go to DefWindowProcW.
        auto* reports = reinterpret_cast<std::vector<Report>*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* data = static_cast<const BYTE*>(record->lpData);
        reports->push_back({ record->dwData, std::vector<BYTE>(data, data + record->cbData) });
        return TRUE;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Builds the expected payload: two 4-byte floats in the host's byte order, without padding. On a
// little-endian host -80.5 and -6 become 00 00 a1 c2 00 00 c0 c0.
std::vector<BYTE> Floats(float first, float second)
{
    std::vector<BYTE> bytes(8);
    std::memcpy(bytes.data(), &first, 4);
    std::memcpy(bytes.data() + 4, &second, 4);
    return bytes;
}

class TermctlModem : public ::testing::Test {
protected:
    HWND CreateClient()
    {
        WNDCLASSW window_class {};
        window_class.lpfnWndProc = ClientProcedure;
        window_class.lpszClassName = u"ModemClient";
        RegisterClassW(&window_class);
        HWND hwnd = CreateWindowExW(
            0, u"ModemClient", u"Modem client", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&m_reports));
        return hwnd;
    }

    // The device root must exist before the middleware is copied into it, so m_device stays first.
    testing_support::TempDevice m_device;
    testing_support::SampleMiddleware m_middleware;
    std::vector<Report> m_reports;
};

TEST_F(TermctlModem, TheSignalReachesTheRegisteredWindowAsTheModemsStatusReport)
{
    HWND window = CreateClient();
    LONG client = m_middleware.Register(window);
    ASSERT_NE(client, -1);

    // The receiving window belongs to this process, so its messages have to be handled while
    // termctl is still running.
    auto told = RunTermctlPumping({ "modem", "--rssi", "-80.5", "--ecio", "-6" });
    EXPECT_EQ(told.exit_code, 0) << told.output;
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].kind, 9991u);
    EXPECT_EQ(m_reports[0].bytes, Floats(-80.5f, -6.0f));

    EXPECT_EQ(m_middleware.Deregister(client), TRUE);
    auto nobody = RunTermctlPumping({ "modem", "--rssi", "-101", "--ecio", "-12.5" });
    EXPECT_EQ(nobody.exit_code, 1) << "nobody to tell: " << nobody.output;
    // The count is still one: after deregistration the second signal did not reach the window,
    // although the window itself still exists.
    EXPECT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(RunTermctlPumping({ "modem" }).output, "rssi -101 dBm, ecio -12.5 dB\n") << "the signal is kept";

    // The window is registered again and then destroyed without deregistering. The client remains
    // listed because its program is alive, so termctl tries to reach it and ends with 3, where an
    // empty list gave 1.
    LONG stale = m_middleware.Register(window);
    DestroyWindow(window);
    auto lost = RunTermctlPumping({ "modem", "--rssi", "-90", "--ecio", "-8" });
    EXPECT_EQ(lost.exit_code, 3) << "a registered window that is gone is a failure: " << lost.output;
    EXPECT_NE(lost.output.find("client " + std::to_string(stale)), std::string::npos) << lost.output;
    // The client outlived its window, so it is removed by its number.
    m_middleware.Deregister(stale);
}

}
