#pragma once

#include "platform/core/WideString.h"
#include "platform/files/FolderWatch.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace ce {

// Case-insensitive lookup of names in host folders. A folder's listing is
// read once and then kept up to date, so that creating many files in one
// folder (a tree copy) costs one listing, not one per file: changes made
// through the host layer update it in place, and the host's change reports
// bring in those of other processes (the navigation program, termctl, a
// fixture written from the host side).
//
// Where the host gives no reports, the folder's time stamp tells whether
// the listing is current. A time stamp may not move for a change made in
// the same tick as the one before (kernels before 6.13 keep coarse folder
// times), so a name the listing lacks is trusted only when the folder's
// time stamp was clearly older than the listing; otherwise the folder is
// read again. A name the listing holds is always checked on the host.
class DirectoryCache {
public:
    static DirectoryCache& Instance();

    // The host name in `folder` that equals `name` without regard to case,
    // with a fresh stat of that entry in `info`. `folder_stat` is a fresh
    // stat of the folder.
    std::optional<std::string> Find(
        const std::string& folder, const struct stat& folder_stat, WStringView name, struct stat& info);

    // The host layer created or removed `name` in `folder`.
    void Added(const std::string& folder, const std::string& name);
    void Removed(const std::string& folder, const std::string& name);

    void Clear();

    // How many times a folder was read, for tests and measurements.
    std::uint64_t ListingsRead();

    // Test hooks. Folder time stamps and the clock are seen rounded down to
    // `step`, as on a kernel with coarse folder time stamps (zero: as they
    // are). Without change reports the time stamps alone tell changes, as
    // where the host refuses the reports.
    void SetTimeStampStep(std::chrono::nanoseconds step);
    void UseChangeReports(bool use);

private:
    // Host names by their folded form; case variants of one name ("a.txt",
    // "A.TXT") are each kept.
    using Names = std::unordered_multimap<WString, std::string>;

    struct Listing {
        dev_t device { 0 };
        ino_t inode { 0 };
        // False when the listing could not be read; it is taken again.
        bool trusted { false };
        // The host reports this folder's changes (-1: it does not).
        int watch { -1 };
        // Without reports: the folder's time stamp the listing belongs to,
        // and whether that time was clearly past when the listing was read.
        std::int64_t modified { 0 };
        bool settled { false };
        Names names;
    };

    bool Current(const Listing& listing, const struct stat& folder_stat) const;
    void Refresh(const std::string& folder, Listing& listing, const struct stat& folder_stat);
    std::optional<std::string> Lookup(
        const std::string& folder, const Listing& listing, const WString& folded, struct stat& info, bool& stale) const;
    void Watch(const std::string& folder, Listing& listing);
    void Unwatch(Listing& listing);
    void TakeReports();
    void Forget(std::unordered_map<std::string, Listing>::iterator listing);
    void ForgetAll();
    void Touch(const std::string& folder, const std::string& name, bool added);
    std::int64_t Rounded(const timespec& time) const;

    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_listings;
    std::unique_ptr<FolderWatch> m_reports;
    std::unordered_map<int, std::string> m_watched; // watch -> folder
    bool m_use_reports { true };
    std::int64_t m_time_stamp_step { 0 };
    std::uint64_t m_listings_read { 0 };
};

}
