/*
 * Builds the world the screen tests run in: a temporary device with picture and configuration
 * files, a main window, and the managers that draw and act through it. Messages sent by a test
 * pass through the window procedure, which hands them to the screen manager or the program
 * controller. Items are written to a data file and read back by the settings, so they take the
 * path of real configuration. Painting is captured on a separate canvas, while repaint requests
 * are read from the window. The managers are shared single instances, so the destructor releases
 * them for the next test.
 */
#include "ScreenFixture.h"

#include "../platform/gdi/Canvas.h"
#include "TestPictures.h"

#include "base/MessageCatalogue.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/window/MessageSource.h"
#include "programs/ProgramController.h"
#include "settings/DeviceSettings.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenMessageGuard.h"

using launcher::settings::DeviceSettings;

namespace testing_support {

namespace {

using launcher::ui::ScreenManager;

constexpr const WCHAR* kMainClass = u"LAUNCHER";
constexpr const char* kImages = "ResidentFlash/Quilmet/Launcher/res/Img/";

// Routes messages by kind: taps and screen messages to the screen manager, commands and storage
// events to the program controller, the rest to the default procedure.
LRESULT MainWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case launcher::WM_SCREEN_REQUEST:
    case launcher::WM_SCREEN_STATE:
    case launcher::WM_SCREEN_NOTIFY:
        // The guard judges the message together with its source; one it refuses is dropped, and
        // the sender gets 0 either way.
        if (launcher::ui::AdmitScreenMessage(
                ce::MessageSourceOf(hwnd, message, wParam, lParam), message, wParam, lParam))
            ScreenManager::Instance()->HandleMessage(message, wParam, lParam);
        return 0;
    case launcher::WM_LAUNCHER_COMMAND:
    case launcher::WM_LAUNCHER_REQUEST:
    case launcher::WM_LAUNCHER_ACTION:
    case launcher::WM_STORAGE_EVENT:
    case launcher::WM_SDCARD_ERROR:
        launcher::programs::ProgramController::Instance()->HandleCommand(message, wParam, lParam);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint {};
        // BeginPaint also marks the window as up to date; without it the system would keep asking
        // for WM_PAINT.
        HDC hdc = BeginPaint(hwnd, &paint);
        ScreenManager::Instance()->Paint(hdc);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Returning 0 says that nothing was erased, which keeps fErase set for TakeUpdate to read.
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void WritePicture(
    const TempDevice& device, const std::string& name, int width, int height, std::uint32_t fill, std::uint32_t frame)
{
    WriteBmp(device, kImages + name, width, height, Framed(width, height, fill, frame));
}

// Items count from 0 and their pictures from 1, so the first picture of the first item is
// item0_1.bmp.
std::string ItemPicture(std::size_t index, int which)
{
    return "ResidentFlash/Test/item" + std::to_string(index) + "_" + std::to_string(which) + ".bmp";
}

// Turns a host-style path into a device path: "ResidentFlash/Test/item0_1.bmp" becomes
// "\ResidentFlash\Test\item0_1.bmp".
std::string CePath(const std::string& relative)
{
    std::string path = "\\" + relative;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

}

// Sets up the devices and files first, then the window, and last gives the window to both
// managers. Items and volume are left to the tests, which must call LoadItems for the
// configuration to be read.
ScreenTest::ScreenTest()
{
    ce::TerminalDevices::Install();
    ce::MainModule::SetFileName(u"");
    WritePicture(m_device, "launcher_bg.bmp", kWidth, kHeight, 0x1E3A5F, 0x5FA8D3);
    WritePicture(m_device, "trelin_logo.bmp", 250, 100, 0xE8E8E8, 0x808080);
    // One picture for each antenna level, 0 to 6.
    for (int level = 0; level < 7; ++level)
        WriteBmp(m_device, kImages + ("antenna_lv" + std::to_string(level) + ".bmp"), 65, 30, AntennaBars(level));
    WritePicture(m_device, "launcher_vol.bmp", 114, 49, 0x2E6FD8, 0xFFFFFF);
    WritePicture(m_device, "launcher_vol_mute.bmp", 114, 49, 0xC0392B, 0xFFFFFF);
    WritePicture(m_device, "popup_bg.bmp", 678, 356, 0x3C3C3C, 0xBBBBBB);
    WritePicture(m_device, "popup_icon.bmp", 114, 145, 0xF39C12, 0x7E5109);
    WritePicture(m_device, "popup_ok_nor.bmp", 174, 75, 0x27AE60, 0xFFFFFF);
    WritePicture(m_device, "popup_ok_sel.bmp", 174, 75, 0x82E0AA, 0xFFFFFF);
    WritePicture(m_device, "popup_no_nor.bmp", 174, 75, 0xC0392B, 0xFFFFFF);
    WritePicture(m_device, "popup_no_sel.bmp", 174, 75, 0xF1948A, 0xFFFFFF);
    WritePicture(m_device, "VolumeBar_BG.bmp", 312, 50, 0x202020, 0x606060);
    WritePicture(m_device, "vol_gage_11.bmp", 22, 42, 0x7CFC00, 0x2E7D32);
    m_device.WriteFile("ResidentFlash/Quilmet/Launcher/config.ini",
        "[path]\r\nnandflash=\\ResidentFlash\r\n[setting]\r\npath=\\ResidentFlash\\state.dat\r\n");

    WNDCLASSW description {};
    description.lpfnWndProc = &MainWindowProcedure;
    description.lpszClassName = kMainClass;
    RegisterClassW(&description);
    // Visible from the start, because a hidden window would collect no area to repaint.
    m_main_window = CreateWindowExW(
        0, kMainClass, u"Launcher", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ScreenManager::Instance()->SetMainWindow(m_main_window);
    launcher::programs::ProgramController::Instance()->SetMainWindow(m_main_window);
}

// Takes things down in reverse: the managers go while their window still exists, and the class can
// be unregistered only once no window uses it.
ScreenTest::~ScreenTest()
{
    launcher::programs::ProgramController::Release();
    ScreenManager::Release();
    DestroyWindow(m_main_window);
    UnregisterClassW(kMainClass, nullptr);
    DeviceSettings::Release();
}

// Writes one numbered section per item, starting at [0], and then loads the configuration. An
// empty list gives an empty file, which must load as well. Call it before opening the home screen.
void ScreenTest::LoadItems(const std::vector<TestItem>& items)
{
    std::string dat;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TestItem& item = items[i];
        dat += "[" + std::to_string(i) + "]\r\n";
        dat += "x=" + std::to_string(item.x) + "\r\ny=" + std::to_string(item.y) + "\r\n";
        dat += "w=" + std::to_string(item.w) + "\r\nh=" + std::to_string(item.h) + "\r\n";
        dat += "title=" + item.title + "\r\n";
        // The paths are written even for an item without pictures, so such an item names files
        // that do not exist.
        for (int which = 1; which <= 3; ++which)
            dat += "respath" + std::to_string(which) + "=" + CePath(ItemPicture(i, which)) + "\r\n";
        dat += "exetitle=" + item.exetitle + "\r\naction=" + item.action + "\r\n";
        dat += "enable=" + std::to_string(item.enable) + "\r\n";
        dat += "message=" + std::to_string(item.message) + "\r\nwparam=" + std::to_string(item.wparam) + "\r\n";
        dat += "error=" + item.error + "\r\n";
        if (item.pictures) {
            const std::uint32_t colours[] = { item.normal, item.pressed, item.disabled };
            // which counts from 1 to match the file names, hence the - 1 for the colour.
            for (int which = 1; which <= 3; ++which) {
                WriteBmp(m_device, ItemPicture(i, which), item.w, item.h,
                    Framed(item.w, item.h, colours[which - 1], 0x000000));
            }
        }
    }
    m_device.WriteFile("ResidentFlash/Quilmet/Launcher/launcher.dat", dat);
    // A failure here is recorded but leaves only this function; the calling test goes on.
    ASSERT_TRUE(DeviceSettings::Instance().LoadConfiguration(m_main_window, nullptr));
}

void ScreenTest::SetVolume(unsigned level)
{
    ASSERT_TRUE(DeviceSettings::Instance().SetVolume(level));
}

LRESULT ScreenTest::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Returns after the window has dealt with the message. Anything posted meanwhile still waits
    // in the queue.
    return SendMessageW(m_main_window, message, wParam, lParam);
}

void ScreenTest::OpenHome() const
{
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_OPEN, launcher::SCREEN_ID_HOME);
}

// Opens the popup before sending its layout and text, as these go to the popup that is open. The
// text may be null.
void ScreenTest::OpenPopup(LPARAM layout, const char16_t* text) const
{
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_OPEN, launcher::SCREEN_ID_POPUP);
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_BUTTONS, layout);
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT, reinterpret_cast<LPARAM>(text));
}

void ScreenTest::Press(int x, int y) const
{
    // The casts keep a negative coordinate from spilling into the other half of lParam.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void ScreenTest::Release(int x, int y) const
{
    // No key flags: the left button is no longer held.
    Send(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void ScreenTest::Tap(int x, int y) const
{
    Press(x, y);
    Release(x, y);
}

ce::Surface ScreenTest::Frame() const
{
    // Magenta marks places that nothing painted, as no picture of the fixture uses it.
    Canvas canvas(kWidth, kHeight, RGB(255, 0, 255));
    // Paints directly and not through WM_PAINT, so taking a frame leaves the window's pending
    // repaint untouched.
    ScreenManager::Instance()->Paint(canvas.dc());
    return canvas.surface();
}

ScreenTest::Update ScreenTest::TakeUpdate() const
{
    Update update;
    // Must come before BeginPaint, which empties the update area. FALSE keeps this call from
    // asking for the background to be erased.
    GetUpdateRect(m_main_window, &update.bounds, FALSE);
    // BeginPaint tells whether erasing was asked for: the window leaves its
    // background alone, as the launcher's does.
    PAINTSTRUCT paint {};
    BeginPaint(m_main_window, &paint);
    update.erase = paint.fErase != FALSE;
    // After this nothing is pending, so the next call reports only what was requested since.
    EndPaint(m_main_window, &paint);
    return update;
}

std::string ScreenTest::Golden(const std::string& name)
{
    // UI_TEST_DIR is a macro holding the test folder, so the images are found from any working
    // directory if it is an absolute path.
    return std::string(UI_TEST_DIR) + "/golden/" + name;
}

}
