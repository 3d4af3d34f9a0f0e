#include "platform/devices/RegistryFile.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/LastError.h"
#include "platform/devices/HostStateFile.h"
#include "platform/devices/HostStateLock.h"
#include "platform/devices/Registry.h"

#include <cerrno>

namespace ce {

namespace {

bool LoadContent(RegistryContent& content)
{
    std::string path = RegistryFile::HostPath();
    std::string text;
    if (HostStateFile::Read(path, text)) {
        content = RegistryContent::Parse(text);
        return true;
    }
    if (errno == ENOENT) {
        content = RegistryContent::Defaults();
        return true;
    }
    return false;
}

}

std::string RegistryFile::HostPath()
{
    return DeviceRoot::StatePath(kFileName);
}

LONG RegistryFile::Read(const Reader& reader)
{
    HostStateLock lock(kLockName, HostStateLock::Mode::Shared);
    if (!lock.locked())
        return ERROR_NOT_READY;
    RegistryContent content;
    if (!LoadContent(content))
        return ERROR_CANTREAD;
    return reader(content);
}

LONG RegistryFile::Update(const Writer& writer)
{
    HostStateLock lock(kLockName, HostStateLock::Mode::Exclusive);
    if (!lock.locked())
        return ERROR_NOT_READY;
    RegistryContent content;
    if (!LoadContent(content))
        return ERROR_CANTREAD;
    bool changed = false;
    LONG result = writer(content, changed);
    if (result != ERROR_SUCCESS || !changed)
        return result;
    return HostStateFile::Replace(HostPath(), content.Serialize()) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}
