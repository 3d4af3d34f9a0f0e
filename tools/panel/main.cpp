// termpanel: the control panel of a simulated terminal, in a window beside
// the terminal's screen. main joins the two displays and runs the loop.

#include "PanelOptions.h"
#include "PanelWindow.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"

#include <cstdio>
#include <cstdlib>

using panel::PanelLayout;
using panel::PanelOptions;
using panel::PanelWindow;

int main(int argc, char** argv)
{
    std::string error;
    auto options = PanelOptions::Parse({ argv + 1, argv + argc }, std::getenv("CE_ROOT"), std::getenv("DISPLAY"), error);
    if (options && options->help) {
        std::printf("%s\n%s", PanelOptions::kUsage, PanelOptions::kHelp);
        return 0;
    }
    if (!options) {
        std::fprintf(stderr, "termpanel: %s\n%s", error.c_str(), PanelOptions::kUsage);
        return PanelOptions::kExitUsage;
    }
    ce::DeviceRoot::Set(options->root);
    if (!ce::X11Display::InstallBeside(options->terminal_display, options->own_display)) {
        std::fprintf(stderr, "termpanel: cannot open the displays \"%s\" and \"%s\"\n", options->terminal_display.c_str(),
            options->own_display.c_str());
        return PanelOptions::kExitNoDisplay;
    }
    // The programs the panel starts (the launcher, when it restarts it) are
    // the terminal's: they go to its display.
    setenv("DISPLAY", options->terminal_display.c_str(), 1);
    PanelWindow::Register(nullptr);
    ce::WString title = u"Control panel \u2014 " + ce::WideFromUtf8(options->root);
    HWND hwnd = CreateWindowExW(0, PanelWindow::kClassName, title.c_str(), WS_CAPTION | WS_SYSMENU, options->at.x,
        options->at.y, PanelLayout::kWidth, PanelLayout::kHeight, nullptr, nullptr, nullptr, &*options);
    ShowWindow(hwnd, SW_SHOW);
    MSG msg {};
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
