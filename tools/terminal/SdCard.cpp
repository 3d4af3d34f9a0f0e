/*
 * Plays a card going in and out of the slot by replacing one host folder below the device root.
 * Insert() builds the new card in a staging folder and renames it to the slot, Remove() deletes
 * the slot's folder, and Inserted() takes the folder's presence as the card's. All three get the
 * folder from SlotFolder(), which throws when a host volume stands for the card.
 */
#include "SdCard.h"

#include "Failures.h"

#include "platform/core/DeviceRoot.h"
#include "platform/files/HostVolumes.h"
#include "platform/files/PathResolver.h"

#include <filesystem>
#include <system_error>

namespace terminal {

namespace fs = std::filesystem;

namespace {

// Relative to the card's root. A source that has this folder is copied as it is; from one that
// does not, a file "a.dat" lands at "kaTrip/VXRoad/a.dat".
constexpr const char* kCardImage = "kaTrip/VXRoad";

// The host folder of the slot below the device root, whatever case it
// was made with.
fs::path SlotFolder()
{
    if (ce::HostVolumes::Find(ce::HostVolumes::kCardVolume))
        throw Failure("the SD card slot is the unit's own: a card goes in by hand");
    ce::ResolvedPath slot;
    if (!ce::ResolvePath(u"\\SDMMC", slot))
        throw Failure("no device root");
    return slot.host;
}

// Copies folders and plain files; links and devices are left out.
void CopyTree(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        // The status of the entry itself, not of a link's target: a link to a folder is not
        // entered, which could otherwise recurse without end.
        fs::file_status status = entry.symlink_status();
        if (fs::is_directory(status)) {
            CopyTree(entry.path(), to / entry.path().filename());
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry.path(), to / entry.path().filename());
        }
    }
}

SdCard::Content Measure(const fs::path& card)
{
    SdCard::Content content;
    std::error_code error;
    // With the error code, a step that fails ends the walk instead of throwing, and the totals
    // stay as far as they got.
    for (auto it = fs::recursive_directory_iterator(card, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file(error)) {
            content.files += 1;
            content.bytes += it->file_size(error);
        }
    }
    ce::ResolvedPath data;
    // Looked up as a CE path and not below `card`, so the answer is about the slot whatever folder
    // is passed in; measure a new card after it has taken its place.
    content.map_data = ce::ResolvePath(u"\\SDMMC\\kaTrip\\VXRoad", data) && data.IsDirectory();
    return content;
}

}

SdCard::Content SdCard::Insert(const std::string& host_folder)
{
    fs::path source(host_folder);
    std::error_code error;
    if (!fs::is_directory(source, error))
        throw Failure("\"" + host_folder + "\" is not a folder");
    fs::path slot = SlotFolder();
    // The card is put together aside and then takes its place in one step,
    // so that a launcher starting meanwhile finds no half of it.
    fs::path staged = ce::DeviceRoot::StatePath("sdcard.new");
    try {
        // Remains of an insertion that was cut short must go first, because copy_file throws on a
        // file that exists.
        fs::remove_all(staged);
        bool whole_card = fs::is_directory(source / kCardImage, error);
        CopyTree(source, whole_card ? staged : staged / kCardImage);
        // A rename cannot replace a folder that has entries, so the old card goes first. The copy
        // is complete by now: had it failed, the old card would still be in the slot.
        fs::remove_all(slot);
        fs::rename(staged, slot);
    } catch (const fs::filesystem_error& failure) {
        // The error code keeps a failing clean-up from replacing the failure that is being
        // reported.
        fs::remove_all(staged, error);
        throw Failure("cannot put \"" + host_folder + "\" on the card: " + failure.code().message());
    }
    return Measure(slot);
}

void SdCard::Remove()
{
    fs::path slot = SlotFolder();
    std::error_code error;
    fs::remove_all(slot, error);
    if (error)
        throw Failure("cannot take the card out: " + error.message());
}

std::optional<SdCard::Content> SdCard::Inserted()
{
    fs::path slot = SlotFolder();
    std::error_code error;
    // A missing folder is the empty slot, while a folder without files is a card with 0 files.
    if (!fs::is_directory(fs::symlink_status(slot, error)))
        return std::nullopt;
    return Measure(slot);
}

}
