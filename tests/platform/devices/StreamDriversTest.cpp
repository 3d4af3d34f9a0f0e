/*
 * Sends the backlight "BKL1:" and the camera "CAM1:" the requests a program makes through
 * CreateFileW and DeviceIoControl. What comes of them is read in three places: the answer with its
 * last error, the backlight's file on the device's disk, and the trace. The drivers have to be
 * installed before a device is opened, which the fixture does ahead of each test.
 */
#include "DeviceTraceReader.h"
#include "platform/devices/BacklightDriver.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/files/FileApi.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempDevice;
using testing_support::TraceOf;

class StreamDrivers : public ::testing::Test {
protected:
    void SetUp() override { ce::TerminalDevices::Install(); }

    // No access rights are asked for by default, which is enough for both backlight requests; the
    // camera tests ask for reading and writing.
    static HANDLE OpenDevice(LPCWSTR name, DWORD access = 0)
    {
        return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    // The size is passed apart from the value, so a test can claim 0 bytes while the pointer still
    // leads to a whole DWORD.
    static bool SetBacklight(HANDLE device, DWORD value, DWORD in_size)
    {
        return DeviceIoControl(device, IOCTL_BKL_SET_LEVEL, &value, in_size, nullptr, 0, nullptr, nullptr) != FALSE;
    }

    // Gives -1, which no byte can be, when the request fails or does not report exactly one byte.
    // The 0xEE put in beforehand shows up as 238 if a driver reports success without writing.
    static int GetBacklight(HANDLE device)
    {
        BYTE value = 0xEE;
        DWORD returned = 0;
        if (!DeviceIoControl(device, IOCTL_BKL_GET_LEVEL, nullptr, 0, &value, 1, &returned, nullptr) || returned != 1)
            return -1;
        return value;
    }

    TempDevice m_device;
};

TEST_F(StreamDrivers, TheBacklightKeepsItsDeviceValueOnDisk)
{
    HANDLE device = OpenDevice(u"BKL1:");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    // A level is stored as (level + 1) * 2, so level 4 is the value 10.
    EXPECT_EQ(GetBacklight(device), 10) << "a new terminal starts at level 4";

    // The launcher passes the value with an input size of 0.
    ASSERT_TRUE(SetBacklight(device, 6, 0));
    EXPECT_EQ(GetBacklight(device), 6);
    ASSERT_TRUE(SetBacklight(device, 14, sizeof(DWORD)));
    CloseHandle(device);
    // The file holds the value in decimal with a line feed, the form another process has to write
    // as well.
    EXPECT_EQ(m_device.ReadFile(".device/backlight"), "14\n");

    // A leading backslash and small letters lead to the same device.
    device = OpenDevice(u"\\bkl1:");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetBacklight(device), 14) << "the value outlives the handle";
    // Another process (termctl backlight set) writes the file.
    m_device.WriteFile(".device/backlight", "1\n");
    // The handle was opened before the file changed, so the driver has to read the file at the
    // request and not keep the value from the open.
    EXPECT_EQ(GetBacklight(device), 1);
    m_device.WriteFile(".device/backlight", "not a number");
    EXPECT_EQ(GetBacklight(device), 10) << "an unreadable value reads as the factory value";
    CloseHandle(device);
}

TEST_F(StreamDrivers, TheBacklightAnswersWithTheLowByteOfItsValue)
{
    // 0x1FE is 510 and does not fit the one byte of the answer; its low byte 0xFE is what a reader
    // gets. The value is set through the driver directly, past the request path.
    ASSERT_TRUE(ce::BacklightDriver::SetValue(0x1FE));
    HANDLE device = OpenDevice(u"BKL1:");
    EXPECT_EQ(GetBacklight(device), 0xFE);
    CloseHandle(device);
}

TEST_F(StreamDrivers, BadRequestsAreRefused)
{
    HANDLE backlight = OpenDevice(u"BKL1:");
    HANDLE camera = OpenDevice(u"CAM1:", GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(backlight, INVALID_HANDLE_VALUE);
    ASSERT_NE(camera, INVALID_HANDLE_VALUE);
    DWORD value = 28;
    BYTE out = 0;
    struct Case {
        const char* what;
        HANDLE device;
        DWORD code;
        void* in;
        DWORD in_size;
        void* out;
        DWORD out_size;
        DWORD error;
    };
    // Each row breaks one thing. A backlight set needs a pointer and a size of 0 or 4, so 2 bytes
    // are refused although the pointer is good; the get has a good pointer too but no room. An
    // unknown code is told apart from bad arguments by its error.
    const Case cases[] = {
        { "an unknown backlight code", backlight, 0x80001199, &value, 4, nullptr, 0, ERROR_NOT_SUPPORTED },
        { "a backlight set without input", backlight, IOCTL_BKL_SET_LEVEL, nullptr, 0, nullptr, 0,
            ERROR_INVALID_PARAMETER },
        { "a backlight set of two bytes", backlight, IOCTL_BKL_SET_LEVEL, &value, 2, nullptr, 0,
            ERROR_INVALID_PARAMETER },
        { "a backlight get without room", backlight, IOCTL_BKL_GET_LEVEL, nullptr, 0, &out, 0,
            ERROR_INVALID_PARAMETER },
        { "an unknown camera code", camera, 0x0101A005, &value, 4, nullptr, 0, ERROR_NOT_SUPPORTED },
        { "a camera set-up without input", camera, IOCTL_CAM_SETUP, nullptr, 0, nullptr, 0, ERROR_INVALID_PARAMETER },
    };
    for (const Case& c : cases) {
        // Reset per case, so an error left by the previous refusal cannot satisfy this one.
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(c.device, c.code, c.in, c.in_size, c.out, c.out_size, nullptr, nullptr)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(m_device.ReadFile(".device/backlight"), "") << "no refused request changed the value";
    CloseHandle(backlight);
    CloseHandle(camera);
}

TEST_F(StreamDrivers, TheCameraAcceptsItsSetUpAndTheTraceRecordsIt)
{
    HANDLE camera = OpenDevice(u"CAM1:", GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(camera, INVALID_HANDLE_VALUE);
    DWORD setup = 28;
    EXPECT_TRUE(DeviceIoControl(camera, IOCTL_CAM_SETUP, &setup, sizeof setup, nullptr, 0, nullptr, nullptr));
    CloseHandle(camera);

    // Read after CloseHandle, since the close has a line of its own: open, request and close make
    // three.
    std::vector<std::string> trace = TraceOf("CAM1:");
    ASSERT_EQ(trace.size(), 3u);
    // 0xc0000000 is GENERIC_READ, 0x80000000, together with GENERIC_WRITE, 0x40000000.
    EXPECT_NE(trace[0].find("\"request\":\"open\",\"access\":\"0xc0000000\",\"ok\":true"), std::string::npos)
        << trace[0];
    EXPECT_NE(trace[1].find("\"code\":\"0x0101a004\",\"in_size\":4,\"out_size\":0,\"value\":28,\"ok\":true"),
        std::string::npos)
        << trace[1];
    EXPECT_NE(trace[2].find("\"request\":\"close\""), std::string::npos) << trace[2];
}

TEST_F(StreamDrivers, TheTraceShowsWhatTheBacklightReceived)
{
    HANDLE device = OpenDevice(u"BKL1:");
    SetBacklight(device, 10, 0);
    GetBacklight(device);
    CloseHandle(device);
    // Asking for "ioctl" leaves out the open and close lines, so the set is entry 0 and the get
    // entry 1.
    std::vector<std::string> ioctl = TraceOf("BKL1:", "ioctl");
    ASSERT_EQ(ioctl.size(), 2u);
    // The value is traced although the stated input size is 0. It is written in decimal here,
    // while the get below shows its output bytes in hex: 10 and "0a" are the same value.
    EXPECT_NE(ioctl[0].find("\"code\":\"0x80001100\",\"in_size\":0,\"out_size\":0,\"value\":10,\"ok\":true"),
        std::string::npos)
        << ioctl[0];
    EXPECT_NE(ioctl[1].find("\"code\":\"0x80001101\",\"in_size\":0,\"out_size\":1,\"out\":\"0a\",\"ok\":true"),
        std::string::npos)
        << ioctl[1];
}

TEST_F(StreamDrivers, AnUnknownDeviceDoesNotOpen)
{
    SetLastError(0);
    EXPECT_EQ(OpenDevice(u"XYZ1:"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}
