#pragma once

#include "base/ScopedHandle.h"
#include "datacache/FileInventory.h"
#include "platform/core/Win32Types.h"
#include "platform/window/WindowTypes.h"

namespace launcher::shell {

// What start-up makes and keeps for the whole run of WinMain: the program's
// instance, the single-instance mutex that keeps the name taken, the main
// window's title and class from the string resources, and the boot
// inventory of the memory disk that every backup pass compares against.
// The main window is given it when it is created.
struct Application {
    static constexpr int kTextLength = 100;

    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    HINSTANCE instance { nullptr };
    FileHandle single_instance_mutex;
    WCHAR title[kTextLength] {};
    WCHAR class_name[kTextLength] {};
    datacache::FileInventory boot_inventory;
    HWND main_window { nullptr };
};

}
