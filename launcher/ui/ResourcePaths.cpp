#include "ui/ResourcePaths.h"

#include "settings/DeviceSettings.h"

namespace launcher::ui {

ce::WString FlashPath(const WCHAR* suffix)
{
    return DeviceSettings::Instance().FlashRootPath() + suffix;
}

}
