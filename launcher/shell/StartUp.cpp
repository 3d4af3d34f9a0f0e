#include "shell/StartUp.h"

#include "base/ScopedRegistryKey.h"
#include "datacache/BootScenario.h"
#include "platform/devices/Registry.h"
#include "platform/module/ModuleApi.h"
#include "platform/process/ProcessApi.h"
#include "platform/window/WindowApi.h"
#include "shell/MainWindow.h"
#include "shell/ProgramResources.h"

namespace launcher::shell {

namespace {

// The name that only one launcher can hold.
constexpr const WCHAR* kSingleInstanceMutex = u"Launcher";

// The navigation program finds its working copy through the registry.
constexpr const WCHAR* kNavigationKey = u"\\SOFTWARE\\VXRoad";
constexpr const WCHAR* kUserDirValue = u"User Dir";
constexpr ce::WStringView kMemoryDiskFolder = u"\\kaTrip";

constexpr RECT kScreen { 0, 0, 800, 480 };

// The object store gets 10 MB more while it has less than 15000 KB.
constexpr DWORD kSmallestStoreKb = 15000;
constexpr DWORD kStoreGrowth = 10 * 1024 * 1024;

void LogDivision(const WCHAR* format, DWORD storePages, DWORD ramPages, DWORD pageSize)
{
    // Products in 32 bits, as the device takes them.
    NKDbgPrintfW(format, static_cast<DWORD>(storePages * pageSize) / 1024,
        static_cast<DWORD>(ramPages * pageSize) / 1024, pageSize);
}

void RecordMemoryDiskFolder()
{
    // Opened only: without the key the navigation program is not there to
    // read the value.
    RegistryKeyHandle key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNavigationKey, 0, 0, key.Receive()) != ERROR_SUCCESS)
        return;
    // Seven characters and the terminating zero.
    ce::WString folder(kMemoryDiskFolder);
    RegSetValueExW(key.get(), kUserDirValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
        static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR)));
}

}

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand)
{
    Application application;
    if (!InitInstance(application, instance, showCommand))
        return 0;

    int exit_code = RunMessageLoop(LoadAcceleratorsW(instance, MAKEINTRESOURCEW(kAcceleratorTable)));
    // The window goes with the loop, and with it the key monitor's thread,
    // the volume bar and the middleware: nothing of them outlives WinMain,
    // whichever way the loop ended. Its destruction has run already after a
    // normal end and does not run twice.
    if (application.main_window)
        DestroyWindow(application.main_window);
    return exit_code;
}

int RunMessageLoop(HACCEL accelerators)
{
    MSG msg {};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

bool InitInstance(Application& application, HINSTANCE instance, int showCommand)
{
    application.instance = instance;
    LoadStringW(instance, kTitleString, application.title, Application::kTextLength);
    LoadStringW(instance, kClassNameString, application.class_name, Application::kTextLength);

    // Held open until the process ends, so that the name stays taken.
    application.single_instance_mutex.Reset(CreateMutexW(nullptr, TRUE, kSingleInstanceMutex));
    DWORD error = GetLastError();
    if (application.single_instance_mutex.valid())
        ReleaseMutex(application.single_instance_mutex.get());
    if (error == ERROR_ALREADY_EXISTS)
        return false;

    if (!RegisterMainWindowClass(instance, application.class_name))
        return false;
    AdjustMemoryDivision();
    datacache::UseMemoryDisk(application.boot_inventory);
    RecordMemoryDiskFolder();

    application.main_window
        = CreateWindowExW(0, application.class_name, application.title, WS_VISIBLE, kScreen.left, kScreen.top,
            kScreen.right - kScreen.left, kScreen.bottom - kScreen.top, nullptr, nullptr, instance, &application);
    if (!application.main_window)
        return false;
    ShowWindow(application.main_window, showCommand);
    UpdateWindow(application.main_window);
    return true;
}

void AdjustMemoryDivision()
{
    DWORD store_pages = 0;
    DWORD ram_pages = 0;
    DWORD page_size = 0;
    GetSystemMemoryDivision(&store_pages, &ram_pages, &page_size);
    LogDivision(u"StoreMem(%d), RamMem(%d), Page(%d)\n\n", store_pages, ram_pages, page_size);
    if (static_cast<DWORD>(store_pages * page_size) / 1024 >= kSmallestStoreKb || page_size == 0)
        return;

    if (SetSystemMemoryDivision(store_pages + kStoreGrowth / page_size) != SYSMEM_CHANGED) {
        LogDivision(u"StoreMem(%d), RamMem(%d), Page(%d) Fail\n\n", store_pages, ram_pages, page_size);
        return;
    }
    GetSystemMemoryDivision(&store_pages, &ram_pages, &page_size);
    LogDivision(u"StoreMem(%d), RamMem(%d), Page(%d)\n\n", store_pages, ram_pages, page_size);
}

}
