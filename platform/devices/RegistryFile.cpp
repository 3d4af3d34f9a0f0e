#include "platform/devices/RegistryFile.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/LastError.h"
#include "platform/devices/HostStateFile.h"
#include "platform/devices/HostStateLock.h"
#include "platform/devices/Registry.h"
#include "platform/files/FolderWatch.h"

#include <cerrno>
#include <memory>
#include <mutex>

namespace ce {

namespace {

// The registry as last read or written by this process, with the text it
// was parsed from: a read that finds the same text takes the parsed form
// again instead of parsing it anew. Comparing the text, not the file's
// times, keeps every change seen, also an edit in place within one tick of
// coarse file times.
//
// The host's change reports for the registry's folder spare even that
// read: while none has named the file since it was last read here, what
// was read is what the file holds, and the next reader takes it without
// the lock or the file. A change finished by another process has been
// reported by the time its call returns there. Without reports, every read
// reads the file.
class ContentCache {
public:
    static ContentCache& Instance()
    {
        // Never destroyed: threads still running at exit may read the registry.
        static ContentCache& cache = *new ContentCache;
        return cache;
    }

    // The content last read from or written to the file of the device root
    // of `generation`, when no change to it was reported since; otherwise
    // null.
    std::shared_ptr<const RegistryContent> Unchanged(std::uint64_t generation)
    {
        std::lock_guard lock(m_mutex);
        if (!m_content || !m_unchanged || generation != m_generation)
            return nullptr;
        for (const FolderWatch::Change& change : m_reports.Take()) {
            if (change.kind == FolderWatch::Change::Kind::FolderGone
                || change.kind == FolderWatch::Change::Kind::Lost) {
                // The watch ended, or reports were dropped: the next read
                // reads the file and watches it again.
                m_watch = -1;
                m_unchanged = false;
            } else if (change.name == RegistryFile::kFileName) {
                m_unchanged = false;
            }
        }
        return m_unchanged ? m_content : nullptr;
    }

    // The content of the file at `path`; null when it cannot be read. Used
    // under the registry lock.
    std::shared_ptr<const RegistryContent> Load(const std::string& path, std::uint64_t generation)
    {
        std::lock_guard lock(m_mutex);
        // Watched before it is read: a change made while it is read is
        // reported.
        bool watched = Watch(path);
        std::string text;
        if (!HostStateFile::Read(path, text)) {
            m_unchanged = false;
            if (errno != ENOENT)
                return nullptr;
            // A terminal without the file starts from the factory registry.
            return std::make_shared<const RegistryContent>(RegistryContent::Defaults());
        }
        if (!m_content || text != m_text) {
            m_text = std::move(text);
            m_content = std::make_shared<const RegistryContent>(RegistryContent::Parse(m_text));
        }
        m_generation = generation;
        m_unchanged = watched;
        return m_content;
    }

    // After this process wrote `text`, the serialized `content`. Used under
    // the registry lock.
    void Written(std::uint64_t generation, std::string text, RegistryContent content)
    {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
        m_content = std::make_shared<const RegistryContent>(std::move(content));
        m_generation = generation;
        // The report of this very write is still to come.
    }

private:
    // Watches the folder of `path` and forgets what was reported so far;
    // false when the host gives no reports for it.
    bool Watch(const std::string& path)
    {
        std::string folder = path.substr(0, path.rfind('/'));
        if (folder != m_folder || m_watch < 0) {
            if (m_watch >= 0)
                m_reports.Remove(m_watch);
            m_folder = folder;
            m_watch = m_reports.Add(folder, true);
        }
        bool usable = m_watch >= 0;
        for (const FolderWatch::Change& change : m_reports.Take()) {
            if (change.kind == FolderWatch::Change::Kind::FolderGone || change.kind == FolderWatch::Change::Kind::Lost)
                usable = false;
        }
        if (!usable)
            m_watch = -1;
        return usable;
    }

    std::mutex m_mutex;
    std::uint64_t m_generation { 0 };
    std::string m_text;
    std::shared_ptr<const RegistryContent> m_content;
    FolderWatch m_reports;
    std::string m_folder;
    int m_watch { -1 };
    bool m_unchanged { false };
};

}

std::string RegistryFile::HostPath()
{
    return DeviceRoot::StatePath(kFileName);
}

LONG RegistryFile::Read(const Reader& reader)
{
    const std::uint64_t generation = DeviceRoot::Generation();
    if (std::shared_ptr<const RegistryContent> content = ContentCache::Instance().Unchanged(generation))
        return reader(*content);
    HostStateLock lock(kLockName, HostStateLock::Mode::Shared);
    if (!lock.locked())
        return ERROR_NOT_READY;
    std::shared_ptr<const RegistryContent> content = ContentCache::Instance().Load(HostPath(), generation);
    if (!content)
        return ERROR_CANTREAD;
    return reader(*content);
}

LONG RegistryFile::Update(const Writer& writer)
{
    HostStateLock lock(kLockName, HostStateLock::Mode::Exclusive);
    if (!lock.locked())
        return ERROR_NOT_READY;
    const std::uint64_t generation = DeviceRoot::Generation();
    const std::string path = HostPath();
    std::shared_ptr<const RegistryContent> loaded = ContentCache::Instance().Load(path, generation);
    if (!loaded)
        return ERROR_CANTREAD;
    RegistryContent content = *loaded;
    bool changed = false;
    LONG result = writer(content, changed);
    if (result != ERROR_SUCCESS || !changed)
        return result;
    std::string text = content.Serialize();
    if (!HostStateFile::Replace(path, text))
        return ERROR_CANTWRITE;
    ContentCache::Instance().Written(generation, std::move(text), std::move(content));
    return ERROR_SUCCESS;
}

}
