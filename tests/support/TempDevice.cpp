/*
 * Points the process-wide device root at the new temporary folder, then clears cached directories
 * and file faults, so a test starts without its predecessor's state.
 */
#include "support/TempDevice.h"

#include "platform/core/DeviceRoot.h"
#include "platform/files/DirectoryCache.h"
#include "platform/files/FileFaults.h"

namespace testing_support {

TempDevice::TempDevice()
    : TempFolder("ce-root")
{
    ce::DeviceRoot::Set(root().string());
    ce::DirectoryCache::Instance().Clear();
    ce::FileFaults::Reset();
}

TempDevice::~TempDevice()
{
    ce::FileFaults::Reset();
}

std::string TempDevice::DebugLog() const
{
    return ReadFile(".device/debug.log");
}

}
