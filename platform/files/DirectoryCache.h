#pragma once

#include "platform/core/WideString.h"

#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace ce {

// Case-insensitive lookup of names in host folders. A folder's listing is
// kept while the folder's identity and modification time stay the same, so
// creating many files in one folder (a tree copy) costs one listing, not one
// per file. Changes made through the host layer update the listing in place.
// This relies on the host giving a folder a new modification time for every
// change once its time was read, as Linux does since 6.13 on ext4, xfs,
// btrfs and tmpfs; with coarser time stamps, a foreign change made in the
// same tick as the listing could go unseen until the folder changes again.
class DirectoryCache {
public:
    static DirectoryCache& Instance();

    // The host name in `folder` that equals `name` without regard to case.
    // `folder_stat` is a fresh stat of the folder.
    std::optional<std::string> Find(const std::string& folder, const struct stat& folder_stat, WStringView name);

    // The host layer created or removed `name` in `folder`.
    void Added(const std::string& folder, const std::string& name);
    void Removed(const std::string& folder, const std::string& name);

    void Clear();

private:
    struct Listing {
        dev_t device { 0 };
        ino_t inode { 0 };
        timespec modified {};
        // False when the listing could not be read; it is taken again.
        bool trusted { false };
        std::unordered_map<WString, std::string> names;
    };

    bool Matches(const Listing& listing, const struct stat& folder_stat) const;
    void Refresh(const std::string& folder, Listing& listing, const struct stat& folder_stat);
    void Touch(const std::string& folder, const std::string& name, bool added);

    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_listings;
};

}
