#include "../platform/gdi/GoldenImage.h"
#include "ScreenFixture.h"

#include "base/MessageCatalogue.h"
#include "settings/DeviceSettings.h"
#include "ui/ScreenManager.h"

using launcher::settings::DeviceSettings;

namespace {

using launcher::ui::ScreenManager;
using testing_support::kTextTolerance;
using testing_support::MatchesGolden;
using testing_support::ScreenTest;
using testing_support::TestItem;

// Fill colours that identify a picture from one pixel. Those for the volume and mute pictures must
// match the files the fixture writes, while the item colours are handed to the items below.
constexpr std::uint32_t kDisabledPicture = 0x7F8C8D;
constexpr std::uint32_t kOverlapped = 0x9B59B6;
constexpr std::uint32_t kOverlapping = 0xE67E22;
constexpr std::uint32_t kUnderAntenna = 0x3498DB;
constexpr std::uint32_t kAntennaGround = 0x101820;
constexpr std::uint32_t kVolumePicture = 0x2E6FD8;
constexpr std::uint32_t kMutePicture = 0xC0392B;

// A normal item, a disabled one, two that overlap and one under the
// antenna indicator.
std::vector<TestItem> HomeItems()
{
    // The overlapping pair shares x 560 to 630 and y 190 to 240. The last item covers x 30 to 130
    // and y 10 to 70, so it reaches out from under the antenna picture on its left and top.
    TestItem normal { .x = 150, .y = 130, .w = 140, .h = 110 };
    TestItem disabled { .x = 320, .y = 130, .w = 140, .h = 110, .enable = 0, .disabled = kDisabledPicture };
    TestItem overlapped { .x = 490, .y = 130, .w = 140, .h = 110, .normal = kOverlapped };
    TestItem overlapping { .x = 560, .y = 190, .w = 140, .h = 110, .normal = kOverlapping };
    TestItem under_antenna { .x = 30, .y = 10, .w = 100, .h = 60, .normal = kUnderAntenna };
    return { normal, disabled, overlapped, overlapping, under_antenna };
}

// Whether some pixel of the area is the orange of the volume number.
bool ShowsOrangeText(const ce::Surface& frame, const RECT& area)
{
    // Right and bottom are exclusive, as usual for a RECT, so adjoining areas share no pixel.
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            std::uint32_t p = frame.Pixel(x, y);
            // The limits leave room for smoothed glyph edges: 0xFFA500 passes, while white fails
            // on green and blue, and the blue of the volume picture fails on red.
            if ((p >> 16) > 0xE0 && ((p >> 8) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) < 0xC0 && (p & 0xFF) < 0x40)
                return true;
        }
    }
    return false;
}

class HomeScreen : public ScreenTest {};

constexpr UINT kItemMessage = WM_USER + 50;

// An item that posts kItemMessage with its index to the window "Target".
TestItem MessageItem(int index, int x, int y, int enable = 1)
{
    // The error text matters only when no window named "Target" is running; tests that expect the
    // message start one first.
    TestItem item { .x = x, .y = y, .w = 100, .h = 80, .enable = enable };
    item.action = "message";
    item.exetitle = "Target";
    item.message = static_cast<int>(kItemMessage);
    item.wparam = index;
    item.error = "no target";
    return item;
}

// Which items the window "Target" heard from, in order.
std::vector<WPARAM> ItemsHeard(const testing_support::OtherPrograms& programs)
{
    // The wParam is the item's index, so the result shows both who was tapped and in what order.
    std::vector<WPARAM> heard;
    for (const auto& received : programs.Log({ kItemMessage }))
        heard.push_back(received.wParam);
    return heard;
}

// Each sampled point separates two layers: 600, 220 lies in both overlapping items and 520, 160
// only in the lower one; 42, 22 lies under the antenna and 35, 15 just beside it. The number must
// appear in the right part of the volume button and not in the left.
TEST_F(HomeScreen, ComposesItemsAntennaAndVolumeInTheirOrder)
{
    LoadItems(HomeItems());
    SetVolume(7);
    OpenHome();
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_ANTENNA, 4);
    ce::Surface frame = Frame();
    EXPECT_EQ(frame.Pixel(390, 185), kDisabledPicture) << "a disabled item shows its third picture";
    EXPECT_EQ(frame.Pixel(600, 220), kOverlapping) << "the higher index lies above";
    EXPECT_EQ(frame.Pixel(520, 160), kOverlapped);
    EXPECT_EQ(frame.Pixel(42, 22), kAntennaGround) << "the antenna lies above the buttons";
    EXPECT_EQ(frame.Pixel(35, 15), kUnderAntenna);
    EXPECT_EQ(frame.Pixel(670, 440), kVolumePicture);
    EXPECT_TRUE(ShowsOrangeText(frame, RECT { 711, 414, 776, 463 }));
    EXPECT_FALSE(ShowsOrangeText(frame, RECT { 663, 414, 711, 463 }));
    EXPECT_TRUE(MatchesGolden(frame, Golden("home_antenna4_volume7.png"), kTextTolerance));
}

TEST_F(HomeScreen, VolumeZeroShowsTheMutePictureAndZero)
{
    LoadItems(HomeItems());
    SetVolume(0);
    OpenHome();
    ce::Surface frame = Frame();
    EXPECT_EQ(frame.Pixel(670, 440), kMutePicture);
    EXPECT_TRUE(MatchesGolden(frame, Golden("home_volume0.png"), kTextTolerance));
}

TEST_F(HomeScreen, AnEmptyItemTableStillShowsTheScreensOwnPictures)
{
    LoadItems({});
    SetVolume(5);
    OpenHome();
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_ANTENNA, 6);
    EXPECT_TRUE(MatchesGolden(Frame(), Golden("home_no_items.png"), kTextTolerance));
}

TEST_F(HomeScreen, OpeningRepaintsTheWholeWindow)
{
    LoadItems({});
    // Clears what creating the window left to repaint, so that the request found below comes from
    // opening the screen.
    TakeUpdate();
    OpenHome();
    Update update = TakeUpdate();
    EXPECT_EQ(update.bounds.right, kWidth);
    EXPECT_EQ(update.bounds.bottom, kHeight);
    EXPECT_TRUE(update.erase);
}

// Values outside 0 to 6 go to the nearer end: 7 and 100000 give 6, and -1 gives 0. The whole
// window is repainted even so.
TEST_F(HomeScreen, TheAntennaLevelIsLimitedToItsSevenPicturesAndRepaintsTheWindow)
{
    LoadItems({});
    OpenHome();
    const std::pair<LPARAM, int> cases[] = { { 4, 4 }, { 0, 0 }, { 6, 6 }, { 7, 6 }, { 100000, 6 }, { -1, 0 } };
    for (auto [value, level] : cases) {
        SCOPED_TRACE(value);
        // Needed in each round, or the request of the round before would satisfy the check.
        TakeUpdate();
        Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_ANTENNA, value);
        EXPECT_EQ(ScreenManager::Instance()->HomeScreen()->AntennaLevel(), level);
        Update update = TakeUpdate();
        EXPECT_EQ(update.bounds.right, kWidth);
        EXPECT_TRUE(update.erase);
    }
}

TEST_F(HomeScreen, AHiddenScreenPaintsNothingAndTakesNoMessage)
{
    LoadItems(HomeItems());
    OpenHome();
    auto* home = ScreenManager::Instance()->HomeScreen();
    home->SetShown(0);
    // The refused message must also leave no trace: the level stays 0, not 3.
    EXPECT_FALSE(home->HandleMessage(launcher::WM_SCREEN_STATE, launcher::SCREEN_ANTENNA, 3));
    EXPECT_EQ(home->AntennaLevel(), 0);
    // Magenta is what the frame is filled with before painting, so finding it means that not even
    // the background was drawn.
    EXPECT_EQ(Frame().Pixel(400, 300), 0xFF00FFu);
}

// A tap does not stop at the topmost item. Item 0 covers 100 to 200 across and 100 to 180 down,
// item 1 covers 150 to 250 and 150 to 230, so 160, 160 lies in both and both post, the lower index
// first.
TEST_F(HomeScreen, ATapCarriesOutTheItemUnderItAndEveryItemItOverlaps)
{
    // Item 1 overlaps item 0 from 150, 150; item 2 is disabled.
    LoadItems({ MessageItem(0, 100, 100), MessageItem(1, 150, 150), MessageItem(2, 400, 100, 0) });
    m_programs.Start(u"Target");
    OpenHome();
    struct Case {
        const char* name;
        int x;
        int y;
        std::vector<WPARAM> heard;
    };
    const Case cases[] = {
        { "item 0 alone", 110, 110, { 0 } },
        { "item 1 alone", 240, 220, { 1 } },
        { "both where they overlap, from index 0 up", 160, 160, { 0, 1 } },
        { "a disabled item ignores taps", 410, 110, {} },
        { "nowhere", 700, 300, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the messages of the case before, which would otherwise be counted again.
        m_programs.Clear();
        Tap(c.x, c.y);
        m_programs.RunUntilIdle();
        EXPECT_EQ(ItemsHeard(m_programs), c.heard);
    }
}

TEST_F(HomeScreen, AnItemWithoutPicturesIsInvisibleButTakesTaps)
{
    TestItem invisible = MessageItem(0, 100, 100);
    // The picture files are not written, though the item's entry still names them.
    invisible.pictures = false;
    LoadItems({ invisible });
    m_programs.Start(u"Target");
    OpenHome();
    EXPECT_EQ(Frame().Pixel(150, 140), 0x1E3A5Fu) << "the background shows through";
    Tap(150, 140);
    m_programs.RunUntilIdle();
    EXPECT_EQ(ItemsHeard(m_programs), std::vector<WPARAM> { 0 });
}

TEST_F(HomeScreen, AnItemWhoseProgramIsMissingShowsItsErrorInThePopup)
{
    // No "Target" is started here, so the item's action fails.
    LoadItems({ MessageItem(0, 100, 100) });
    OpenHome();
    Tap(110, 110);
    // Stops the test if no popup opened, since the next line would go through a null pointer.
    ASSERT_NE(ScreenManager::Instance()->Popup(), nullptr);
    EXPECT_EQ(ScreenManager::Instance()->Popup()->Text(), u"no target");
}

TEST_F(HomeScreen, TheVolumeButtonMutesAndRestoresAndItsPictureFollowsTheVolume)
{
    LoadItems({});
    SetVolume(4);
    OpenHome();
    // The tap at 700, 440 and the pixel at 670, 440 are on the same button; the pixel is taken
    // left of the number so that text cannot hide the picture's colour.
    Tap(700, 440);
    EXPECT_EQ(DeviceSettings::Instance().GetVolume(), 0u);
    EXPECT_EQ(Frame().Pixel(670, 440), kMutePicture);
    Tap(700, 440);
    EXPECT_EQ(DeviceSettings::Instance().GetVolume(), 4u);
    EXPECT_EQ(Frame().Pixel(670, 440), kVolumePicture);
}

}
