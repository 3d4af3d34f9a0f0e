#include "platform/files/DirectoryCache.h"

#include <cstring>
#include <dirent.h>

namespace ce {

namespace {

// A bound on what the cache keeps; it starts again when reached.
constexpr std::size_t kMaxListings = 4096;

}

DirectoryCache& DirectoryCache::Instance()
{
    static DirectoryCache cache;
    return cache;
}

bool DirectoryCache::Matches(const Listing& listing, const struct stat& folder_stat) const
{
    return listing.trusted && listing.device == folder_stat.st_dev && listing.inode == folder_stat.st_ino
        && listing.modified.tv_sec == folder_stat.st_mtim.tv_sec && listing.modified.tv_nsec == folder_stat.st_mtim.tv_nsec;
}

void DirectoryCache::Refresh(const std::string& folder, Listing& listing, const struct stat& folder_stat)
{
    listing.names.clear();
    listing.device = folder_stat.st_dev;
    listing.inode = folder_stat.st_ino;
    listing.modified = folder_stat.st_mtim;
    listing.trusted = true;

    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        listing.trusted = false;
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // The first of several names that differ only in case wins, as
        // the exact-name lookup would find each of them itself.
        listing.names.emplace(FoldedCopy(WideFromUtf8(entry->d_name)), entry->d_name);
    }
    ::closedir(dir);
}

std::optional<std::string> DirectoryCache::Find(const std::string& folder, const struct stat& folder_stat, WStringView name)
{
    std::lock_guard lock(m_mutex);
    auto it = m_listings.find(folder);
    if (it == m_listings.end()) {
        if (m_listings.size() >= kMaxListings)
            m_listings.clear();
        it = m_listings.emplace(folder, Listing {}).first;
    }
    if (!Matches(it->second, folder_stat))
        Refresh(folder, it->second, folder_stat);
    auto found = it->second.names.find(FoldedCopy(name));
    if (found == it->second.names.end())
        return std::nullopt;
    return found->second;
}

void DirectoryCache::Touch(const std::string& folder, const std::string& name, bool added)
{
    std::lock_guard lock(m_mutex);
    auto it = m_listings.find(folder);
    if (it == m_listings.end())
        return;
    Listing& listing = it->second;
    struct stat folder_stat {};
    if (!listing.trusted || ::stat(folder.c_str(), &folder_stat) != 0) {
        m_listings.erase(it);
        return;
    }
    WString key = FoldedCopy(WideFromUtf8(name));
    if (added) {
        listing.names.emplace(std::move(key), name);
    } else {
        auto found = listing.names.find(key);
        if (found != listing.names.end() && found->second == name)
            listing.names.erase(found);
    }
    listing.modified = folder_stat.st_mtim;
}

void DirectoryCache::Added(const std::string& folder, const std::string& name)
{
    Touch(folder, name, true);
}

void DirectoryCache::Removed(const std::string& folder, const std::string& name)
{
    Touch(folder, name, false);
}

void DirectoryCache::Clear()
{
    std::lock_guard lock(m_mutex);
    m_listings.clear();
}

}
