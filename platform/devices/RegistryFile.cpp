#include "platform/devices/RegistryFile.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/LastError.h"
#include "platform/devices/HostStateFile.h"
#include "platform/devices/Registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ce {

namespace {

// flock() on a descriptor of our own: it excludes other processes and other
// threads of this one alike, and dies with the process.
class RegistryLock {
public:
    explicit RegistryLock(bool exclusive)
    {
        std::string path = DeviceRoot::StatePath(RegistryFile::kLockName);
        if (path.empty())
            return;
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return;
        int result;
        do
            result = ::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH);
        while (result != 0 && errno == EINTR);
        m_locked = result == 0;
    }

    ~RegistryLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    bool locked() const { return m_locked; }

private:
    int m_fd { -1 };
    bool m_locked { false };
};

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
    RegistryLock lock(false);
    if (!lock.locked())
        return ERROR_NOT_READY;
    RegistryContent content;
    if (!LoadContent(content))
        return ERROR_CANTREAD;
    return reader(content);
}

LONG RegistryFile::Update(const Writer& writer)
{
    RegistryLock lock(true);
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
