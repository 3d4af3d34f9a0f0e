#pragma once

// The navigation data: the memory disk holds the working copy, flash the
// lasting one, and the SD card brings new data.
namespace launcher::datacache::navigation {

inline constexpr const char16_t* kMemoryDisk = u"\\kaTrip";
inline constexpr const char16_t* kMemoryDiskData = u"\\kaTrip\\VXRoad";
inline constexpr const char16_t* kFlashRoot = u"\\ResidentFlash";
// Start-up spells flash this way; the file system does not mind.
inline constexpr const char16_t* kFlashData = u"\\Residentflash\\VXRoad";
inline constexpr const char16_t* kFlashData2 = u"\\Residentflash\\VXRoad2";
inline constexpr const char16_t* kFlashDataBackup = u"\\ResidentFlash\\VXRoad";
inline constexpr const char16_t* kSdCardData = u"\\SDMMC\\kaTrip\\VXRoad";
inline constexpr const char16_t* kSdCardFolder = u"\\SDMMC\\kaTrip";

}
