#include "platform/devices/RegistryFile.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/LastError.h"
#include "platform/devices/HostStateFile.h"
#include "platform/devices/HostStateLock.h"
#include "platform/devices/Registry.h"

#include <cerrno>
#include <memory>
#include <mutex>

namespace ce {

namespace {

// The registry as last read or written by this process, with the text it
// was parsed from: a read that finds the same text takes the parsed form
// again instead of parsing it anew. Comparing the text, not the file's
// times, keeps every change seen, also an edit in place within one tick of
// coarse file times. Used under the registry lock.
class ContentCache {
public:
    static ContentCache& Instance()
    {
        // Never destroyed: threads still running at exit may read the registry.
        static ContentCache& cache = *new ContentCache;
        return cache;
    }

    // The content of the file at `path`; null when it cannot be read.
    std::shared_ptr<const RegistryContent> Load(const std::string& path)
    {
        std::string text;
        if (!HostStateFile::Read(path, text)) {
            if (errno != ENOENT)
                return nullptr;
            // A terminal without the file starts from the factory registry.
            return std::make_shared<const RegistryContent>(RegistryContent::Defaults());
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_content && text == m_text)
                return m_content;
        }
        auto content = std::make_shared<const RegistryContent>(RegistryContent::Parse(text));
        Keep(std::move(text), content);
        return content;
    }

    // After this process wrote `text`, the serialized `content`.
    void Written(std::string text, RegistryContent content)
    {
        Keep(std::move(text), std::make_shared<const RegistryContent>(std::move(content)));
    }

private:
    void Keep(std::string text, std::shared_ptr<const RegistryContent> content)
    {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
        m_content = std::move(content);
    }

    std::mutex m_mutex;
    std::string m_text;
    std::shared_ptr<const RegistryContent> m_content;
};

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
    std::shared_ptr<const RegistryContent> content = ContentCache::Instance().Load(HostPath());
    if (!content)
        return ERROR_CANTREAD;
    return reader(*content);
}

LONG RegistryFile::Update(const Writer& writer)
{
    HostStateLock lock(kLockName, HostStateLock::Mode::Exclusive);
    if (!lock.locked())
        return ERROR_NOT_READY;
    std::shared_ptr<const RegistryContent> loaded = ContentCache::Instance().Load(HostPath());
    if (!loaded)
        return ERROR_CANTREAD;
    RegistryContent content = *loaded;
    bool changed = false;
    LONG result = writer(content, changed);
    if (result != ERROR_SUCCESS || !changed)
        return result;
    std::string text = content.Serialize();
    if (!HostStateFile::Replace(HostPath(), text))
        return ERROR_CANTWRITE;
    ContentCache::Instance().Written(std::move(text), std::move(content));
    return ERROR_SUCCESS;
}

}
