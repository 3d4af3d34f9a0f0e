/*
 * Ties the terminal's three stream device names to the functions that open their drivers, one
 * registration for each name.
 */
#include "platform/devices/TerminalDevices.h"

#include "platform/devices/BacklightDriver.h"
#include "platform/devices/CameraDriver.h"
#include "platform/devices/GpioDriver.h"
#include "platform/files/StreamDrivers.h"

namespace ce {

void TerminalDevices::Install()
{
    StreamDrivers::Register(u"PIO1:", &GpioDriver::Open);
    StreamDrivers::Register(u"CAM1:", &CameraDriver::Open);
    StreamDrivers::Register(u"BKL1:", &BacklightDriver::Open);
}

}
