#pragma once

#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"

namespace launcher::ui {

// The launcher's own pictures, below the flash root of config.ini.
namespace pictures {
inline constexpr const WCHAR* kHomeBackground = u"\\Quilmet\\Launcher\\res\\Img\\launcher_bg.bmp";
inline constexpr const WCHAR* kLogo = u"\\Quilmet\\Launcher\\res\\Img\\trelin_logo.bmp";
// Followed by the level 0 to 6 and ".bmp".
inline constexpr const WCHAR* kAntennaPrefix = u"\\Quilmet\\Launcher\\res\\Img\\antenna_lv";
inline constexpr const WCHAR* kVolume = u"\\Quilmet\\Launcher\\res\\Img\\launcher_vol.bmp";
inline constexpr const WCHAR* kVolumeMute = u"\\Quilmet\\Launcher\\res\\Img\\launcher_vol_mute.bmp";
inline constexpr const WCHAR* kPopupBackground = u"\\Quilmet\\Launcher\\res\\Img\\popup_bg.bmp";
inline constexpr const WCHAR* kPopupIcon = u"\\Quilmet\\Launcher\\res\\Img\\popup_icon.bmp";
inline constexpr const WCHAR* kPopupOk = u"\\Quilmet\\Launcher\\res\\Img\\popup_ok_nor.bmp";
inline constexpr const WCHAR* kPopupOkPressed = u"\\Quilmet\\Launcher\\res\\Img\\popup_ok_sel.bmp";
inline constexpr const WCHAR* kPopupNo = u"\\Quilmet\\Launcher\\res\\Img\\popup_no_nor.bmp";
inline constexpr const WCHAR* kPopupNoPressed = u"\\Quilmet\\Launcher\\res\\Img\\popup_no_sel.bmp";
inline constexpr const WCHAR* kVolumeBarBackground = u"\\Quilmet\\Launcher\\res\\Img\\VolumeBar_BG.bmp";
inline constexpr const WCHAR* kVolumeBarSegment = u"\\Quilmet\\Launcher\\res\\Img\\vol_gage_11.bmp";
}

// The flash root followed by a picture's suffix. The flash root alone names
// a folder, never a picture: buttons without a third picture are given it.
ce::WString FlashPath(const WCHAR* suffix = u"");

}
