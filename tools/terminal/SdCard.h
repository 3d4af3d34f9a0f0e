#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace terminal {

// The SD card slot of the simulated terminal ("\SDMMC"): a card goes in
// with new navigation data on it, which the launcher takes into flash at
// its next start, and comes out again. On a unit the slot is the unit's
// own, and a card goes in by hand.
class SdCard {
public:
    struct Content {
        std::uint64_t files { 0 };
        std::uint64_t bytes { 0 };
        // New navigation data ("\SDMMC\kaTrip\VXRoad") is on the card.
        bool map_data { false };

        bool operator==(const Content&) const = default;
    };

    // Puts a card in the slot, taking out one that is there: a copy of a
    // host folder of new map data (its files become "\SDMMC\kaTrip\VXRoad")
    // or of a whole card (a folder that holds kaTrip\VXRoad itself). Only
    // folders and plain files are copied: a card holds no links. The card
    // shows whole or not at all. Failure when the folder is none or the
    // copy fails.
    static Content Insert(const std::string& host_folder);
    // Empties the slot; nothing when it is empty.
    static void Remove();
    // What the card in the slot holds; none when the slot is empty.
    static std::optional<Content> Inserted();
};

}
