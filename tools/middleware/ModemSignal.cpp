/*
 * Stores the modem's signal as two lines of text, reads it back, and packs it into the eight bytes
 * of a report. Load gives no signal if the file cannot be read or either number is missing.
 */
#include "ModemSignal.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/HostStateFile.h"

#include <cstdio>
#include <cstring>

namespace middleware {

namespace {

std::string HostPath()
{
    return ce::DeviceRoot::StatePath(ModemSignal::kFileName);
}

}

std::optional<ModemSignal> ModemSignal::Load()
{
    std::string text;
    if (!ce::HostStateFile::Read(HostPath(), text))
        return std::nullopt;
    ModemSignal signal;
    // The space before "ecio" also matches the line break that Store writes.
    if (std::sscanf(text.c_str(), "rssi %f ecio %f", &signal.rssi_dbm, &signal.ecio_db) != 2)
        return std::nullopt;
    return signal;
}

bool ModemSignal::Store(const ModemSignal& signal)
{
    // Nine significant digits give every float back exactly.
    char text[96];
    std::snprintf(text, sizeof text, "rssi %.9g\necio %.9g\n", static_cast<double>(signal.rssi_dbm),
        static_cast<double>(signal.ecio_db));
    return ce::HostStateFile::Replace(HostPath(), text, ce::HostStateFile::Durability::Transient);
}

std::array<BYTE, 8> ModemSignal::Report() const
{
    static_assert(sizeof(float) == 4);
    std::array<BYTE, 8> bytes {};
    // Copies the floats as they lie in memory, so the report has this machine's byte order.
    std::memcpy(bytes.data(), &rssi_dbm, 4);
    std::memcpy(bytes.data() + 4, &ecio_db, 4);
    return bytes;
}

}
