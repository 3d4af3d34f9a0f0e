#include "platform/files/DirectoryCache.h"

#include "platform/core/HostIo.h"

#include <ctime>

namespace ce {

namespace {

// A bound on what the cache keeps; it starts again when reached.
constexpr std::size_t kMaxListings = 4096;

// How long a folder's time stamp must lie before a listing for a miss in it
// to be trusted without reports: the coarsest folder times of the host's
// file systems (FAT keeps two seconds), and the lag of the kernel's coarse
// clock behind the one read here.
constexpr std::int64_t kSettledAfter = 3'000'000'000;

using Names = std::unordered_multimap<WString, std::string>;

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

WString Folded(const std::string& host_name)
{
    return FoldedCopy(WideFromUtf8(host_name));
}

void AddName(Names& names, const std::string& host_name)
{
    WString key = Folded(host_name);
    auto [first, last] = names.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second == host_name)
            return;
    }
    names.emplace(std::move(key), host_name);
}

void RemoveName(Names& names, const std::string& host_name)
{
    auto [first, last] = names.equal_range(Folded(host_name));
    for (auto it = first; it != last; ++it) {
        if (it->second == host_name) {
            names.erase(it);
            return;
        }
    }
}

}

DirectoryCache& DirectoryCache::Instance()
{
    // Never destroyed: a thread still running at exit (a click sound that
    // opens its file) may look a name up.
    static DirectoryCache& cache = *new DirectoryCache;
    return cache;
}

std::int64_t DirectoryCache::Rounded(const timespec& time) const
{
    std::int64_t value = Nanoseconds(time);
    if (m_time_stamp_step > 0)
        value -= value % m_time_stamp_step;
    return value;
}

bool DirectoryCache::Current(const Listing& listing, const struct stat& folder_stat) const
{
    if (!listing.trusted || listing.device != folder_stat.st_dev || listing.inode != folder_stat.st_ino)
        return false;
    return listing.watch >= 0 || listing.modified == Rounded(folder_stat.st_mtim);
}

void DirectoryCache::Watch(const std::string& folder, Listing& listing)
{
    if (!m_use_reports)
        return;
    if (!m_reports)
        m_reports = std::make_unique<FolderWatch>();
    int watch = m_reports->Add(folder);
    if (watch < 0)
        return;
    // A folder reached by two host paths has one watch; the listing of the
    // second path goes by time stamps.
    auto [it, inserted] = m_watched.emplace(watch, folder);
    if (inserted || it->second == folder)
        listing.watch = watch;
}

void DirectoryCache::Unwatch(Listing& listing)
{
    if (listing.watch < 0)
        return;
    m_watched.erase(listing.watch);
    if (m_reports)
        m_reports->Remove(listing.watch);
    listing.watch = -1;
}

void DirectoryCache::Refresh(const std::string& folder, Listing& listing, const struct stat& folder_stat)
{
    if (listing.device != folder_stat.st_dev || listing.inode != folder_stat.st_ino)
        Unwatch(listing);
    // The watch is in place before the folder is read: a change made while
    // it is read is in the listing or in the reports.
    if (listing.watch < 0)
        Watch(folder, listing);
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);

    listing.names.clear();
    listing.device = folder_stat.st_dev;
    listing.inode = folder_stat.st_ino;
    listing.modified = Rounded(folder_stat.st_mtim);
    listing.settled = listing.modified + kSettledAfter < Rounded(now);
    listing.trusted = true;
    ++m_listings_read;

    listing.trusted = ForEachHostEntry(folder, [&](const char* name) { AddName(listing.names, name); });
}

std::optional<std::string> DirectoryCache::Lookup(
    const std::string& folder, const Listing& listing, const WString& folded, struct stat& info, bool& stale) const
{
    auto [first, last] = listing.names.equal_range(folded);
    for (auto it = first; it != last; ++it) {
        if (::stat((folder + "/" + it->second).c_str(), &info) == 0)
            return it->second;
    }
    // A listed name that the folder no longer has shows a listing that fell
    // behind.
    stale = first != last;
    return std::nullopt;
}

void DirectoryCache::TakeReports()
{
    if (!m_reports)
        return;
    for (const FolderWatch::Change& change : m_reports->Take()) {
        if (change.kind == FolderWatch::Change::Kind::Lost) {
            ForgetAll();
            return;
        }
        auto watched = m_watched.find(change.watch);
        if (watched == m_watched.end())
            continue;
        auto it = m_listings.find(watched->second);
        if (it == m_listings.end()) {
            m_watched.erase(watched);
            continue;
        }
        switch (change.kind) {
        case FolderWatch::Change::Kind::Added:
            AddName(it->second.names, change.name);
            break;
        case FolderWatch::Change::Kind::Removed:
            RemoveName(it->second.names, change.name);
            break;
        case FolderWatch::Change::Kind::Written:
            break;
        default:
            Forget(it);
            break;
        }
    }
}

void DirectoryCache::Forget(std::unordered_map<std::string, Listing>::iterator listing)
{
    Unwatch(listing->second);
    m_listings.erase(listing);
}

void DirectoryCache::ForgetAll()
{
    m_listings.clear();
    m_watched.clear();
    m_reports.reset();
}

std::optional<std::string> DirectoryCache::Find(
    const std::string& folder, const struct stat& folder_stat, WStringView name, struct stat& info)
{
    std::lock_guard lock(m_mutex);
    TakeReports();
    auto it = m_listings.find(folder);
    if (it == m_listings.end()) {
        if (m_listings.size() >= kMaxListings)
            ForgetAll();
        it = m_listings.emplace(folder, Listing {}).first;
    }
    Listing& listing = it->second;
    if (!Current(listing, folder_stat))
        Refresh(folder, listing, folder_stat);

    WString folded = FoldedCopy(name);
    bool stale = false;
    if (auto found = Lookup(folder, listing, folded, info, stale))
        return found;
    // A miss is trusted when the host reports the folder's changes, or when
    // the folder's time stamp was settled when it was read.
    if (!stale && (listing.watch >= 0 || listing.settled))
        return std::nullopt;
    Refresh(folder, listing, folder_stat);
    return Lookup(folder, listing, folded, info, stale);
}

void DirectoryCache::Touch(const std::string& folder, const std::string& name, bool added)
{
    std::lock_guard lock(m_mutex);
    auto it = m_listings.find(folder);
    if (it == m_listings.end())
        return;
    Listing& listing = it->second;
    struct stat folder_stat {};
    if (!listing.trusted || (listing.watch < 0 && ::stat(folder.c_str(), &folder_stat) != 0)) {
        Forget(it);
        return;
    }
    if (added)
        AddName(listing.names, name);
    else
        RemoveName(listing.names, name);
    if (listing.watch < 0) {
        // A change of another process just before this one would hide
        // behind the new time stamp: until the folder is read again, a
        // name the listing lacks is looked for on the host.
        listing.modified = Rounded(folder_stat.st_mtim);
        listing.settled = false;
    }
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
    ForgetAll();
}

std::uint64_t DirectoryCache::ListingsRead()
{
    std::lock_guard lock(m_mutex);
    return m_listings_read;
}

void DirectoryCache::SetTimeStampStep(std::chrono::nanoseconds step)
{
    std::lock_guard lock(m_mutex);
    m_time_stamp_step = step.count();
    ForgetAll();
}

void DirectoryCache::UseChangeReports(bool use)
{
    std::lock_guard lock(m_mutex);
    m_use_reports = use;
    ForgetAll();
}

}
