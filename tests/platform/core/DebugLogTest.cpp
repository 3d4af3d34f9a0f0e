/*
 * Writes formatted debug lines while a temporary device root is alive, then compares that root's
 * whole log with the expected bytes.
 */
#include "platform/core/DebugLog.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugLog, LinesReachTheDeviceRootsLogAsUtf8ExactlyAsFormatted)
{
    testing_support::TempDevice device;
    NKDbgPrintfW(u"\r\nXCopy Time[%d]!!", 1234);
    NKDbgPrintfW(u"\r\nDelete a file [%s] - Result [%s]", u"\\Residentflash\\VXRoad\\지도.old", u"TRUE");
    // Each of the two Korean syllables becomes three UTF-8 bytes: EC A7 80 and EB 8F 84.
    EXPECT_EQ(device.DebugLog(),
        "\r\nXCopy Time[1234]!!\r\nDelete a file [\\Residentflash\\VXRoad\\\xEC\xA7\x80\xEB\x8F\x84.old] - Result "
        "[TRUE]");
}

TEST(DebugLog, ANewDeviceRootStartsItsOwnLog)
{
    {
        testing_support::TempDevice first;
        NKDbgPrintfW(u"first");
    }
    testing_support::TempDevice second;
    NKDbgPrintfW(u"second");
    EXPECT_EQ(second.DebugLog(), "second");
}

}
