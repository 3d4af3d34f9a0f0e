/*
 * Builds a picture's path by appending its suffix to the configured flash root.
 */
#include "ui/ResourcePaths.h"

#include "settings/DeviceSettings.h"

namespace launcher::ui {

using settings::DeviceSettings;

ce::WString FlashPath(const WCHAR* suffix)
{
    return DeviceSettings::Instance().FlashRootPath() + suffix;
}

}
