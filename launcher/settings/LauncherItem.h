#pragma once

#include "platform/core/Win32Types.h"

#include <cstdint>

namespace launcher::settings {

// One home-screen entry of launcher.dat: its button's place, pictures and
// what a tap does. Texts are zero-terminated; a longer value is cut to the
// field.
struct LauncherItem {
    static constexpr int kTitleLength = 64;
    static constexpr int kPathLength = 260;
    static constexpr int kActionLength = 64;
    static constexpr int kErrorLength = 256;

    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t w { 0 };
    std::int32_t h { 0 };
    WCHAR title[kTitleLength] {};
    WCHAR respath1[kPathLength] {}; // normal picture
    WCHAR respath2[kPathLength] {}; // pressed picture
    WCHAR respath3[kPathLength] {}; // disabled picture
    WCHAR exepath[kPathLength] {};
    WCHAR exetitle[kPathLength] {};
    WCHAR action[kActionLength] {}; // "excute" or "message"
    std::int32_t enable { 0 };
    std::int32_t message { 0 };
    std::int32_t wparam { 0 };
    std::int32_t lparam { 0 };
    WCHAR error[kErrorLength] {};
};

}
