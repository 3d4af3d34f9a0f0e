#pragma once

#include "platform/gdi/Surface.h"
#include "platform/window/WindowApi.h"
#include "support/OtherPrograms.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Antialiased text may differ a little between font library versions.
constexpr int kTextTolerance = 40;

// One entry of launcher.dat for a test. Its three pictures are made at the
// item's size in the given colours unless `pictures` is false.
struct TestItem {
    int x { 0 };
    int y { 0 };
    int w { 100 };
    int h { 80 };
    int enable { 1 };
    std::uint32_t normal { 0x2ECC71 };
    std::uint32_t pressed { 0xF1C40F };
    std::uint32_t disabled { 0x7F8C8D };
    bool pictures { true };
    std::string title {};
    std::string action {};
    std::string exetitle {};
    int message { 0 };
    int wparam { 0 };
    std::string error {};
};

// A terminal with the launcher's pictures (made for the tests), a
// config.ini whose flash root is "\ResidentFlash", and a main window that
// routes taps and screen messages to the screen manager as the launcher's
// does (through the guard for messages from other processes), and command
// messages to the program controller. The program
// controller knows that window; the other programs are played in the test.
class ScreenTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 480;

    ScreenTest();
    ~ScreenTest() override;

    // Writes launcher.dat with these items and their pictures, and loads
    // the configuration.
    void LoadItems(const std::vector<TestItem>& items);
    void SetVolume(unsigned level);

    HWND MainWindow() const { return m_main_window; }
    // A message to the main window as the launcher sends it to itself.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const;
    void OpenHome() const;
    void OpenPopup(LPARAM layout, const char16_t* text) const;
    void Press(int x, int y) const;
    void Release(int x, int y) const;
    void Tap(int x, int y) const;

    // What the screen manager paints over the whole window.
    ce::Surface Frame() const;
    // The bounds of the area waiting to be painted, and whether it is to be
    // erased; the window is then clean.
    struct Update {
        RECT bounds {};
        bool erase { false };

        bool Nothing() const { return bounds.right <= bounds.left || bounds.bottom <= bounds.top; }
    };
    Update TakeUpdate() const;

    static std::string Golden(const std::string& name);

    TempDevice m_device;
    OtherPrograms m_programs;

private:
    HWND m_main_window { nullptr };
};

}
