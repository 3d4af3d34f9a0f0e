/*
 * Drives single image buttons by handing window messages straight to them, then checks clicks,
 * state, painted picture and the area they ask to have repainted. The fixture writes three plainly
 * coloured pictures, so one pixel from the middle of the button tells which of them was drawn. The
 * buttons are not part of any screen: the main window serves only as the target of their repaint
 * requests. Those requests pile up in the window until TakeUpdate collects and clears them, so a
 * test clears them before the step it wants to measure.
 */
#include "../platform/gdi/Canvas.h"
#include "ScreenFixture.h"
#include "TestPictures.h"

#include "base/MessageCatalogue.h"
#include "ui/ImageButton.h"

#include <string>
#include <vector>

namespace {

using launcher::ui::ImageButton;
using testing_support::Canvas;
using testing_support::Framed;
using testing_support::ScreenTest;
using testing_support::WriteBmp;

// The three fills differ from each other and from the black ground, so a sampled pixel names one
// picture, or none when it is still the ground colour.
constexpr std::uint32_t kPicture1 = 0x2ECC71;
constexpr std::uint32_t kPicture2 = 0xF1C40F;
constexpr std::uint32_t kPicture3 = 0x7F8C8D;
constexpr std::uint32_t kGround = 0x000000;

// The button lies at 100, 100 and is 50 wide and 40 high.
constexpr RECT kButton { 100, 100, 150, 140 };

// Packs a point as mouse messages carry it. The casts keep the low 16 bits, so a negative
// coordinate survives as two's complement: -30000 becomes 0x8AD0, which reads as -30000 again when
// taken as a signed short.
LPARAM Point(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

const LPARAM kInside = Point(120, 120);
const LPARAM kOutside = Point(300, 300);

// Counts its clicks instead of carrying out a command.
class CountingButton : public ImageButton {
public:
    void OnClick() override { ++clicks; }
    int clicks { 0 };
};

// Supplies b1.bmp to b3.bmp at exactly the button's size of 50 by 40, so that they are drawn
// without scaling.
class ImageButtons : public ScreenTest {
protected:
    ImageButtons()
    {
        const std::uint32_t colours[] = { kPicture1, kPicture2, kPicture3 };
        for (int i = 0; i < 3; ++i)
            WriteBmp(m_device, "ResidentFlash/Test/b" + std::to_string(i + 1) + ".bmp", 50, 40,
                Framed(50, 40, colours[i], 0));
    }

    // Sets a button up over kButton. It may be called again on the same button to change the mode,
    // which the starting state test relies on. Setup chooses the starting state, so a test that
    // wants another one calls SetState afterwards.
    void Make(CountingButton& button, int mode, int shown = 1) const
    {
        button.Setup(MainWindow(), mode, u"\\ResidentFlash\\Test\\b1.bmp", u"\\ResidentFlash\\Test\\b2.bmp",
            u"\\ResidentFlash\\Test\\b3.bmp");
        // SetRect takes a place and a size, not two corners, hence the differences: 150 - 100 is
        // 50 wide and 140 - 100 is 40 high.
        button.SetRect(kButton.left, kButton.top, kButton.right - kButton.left, kButton.bottom - kButton.top);
        button.SetCommandId(7);
        button.SetShown(shown);
    }

    // The colour in the middle of the button as it paints itself.
    static std::uint32_t Shows(ImageButton& button)
    {
        // A fresh black canvas for each call keeps an earlier painting from showing through. The
        // sampled point is 100 + 50 / 2 and 100 + 40 / 2, well away from the frame around the
        // picture.
        Canvas canvas(200, 200, RGB(0, 0, 0));
        button.Paint(canvas.dc());
        return canvas.surface().Pixel(125, 120);
    }
};

// One message for the button; wParam is 0 whenever steps are played.
struct Step {
    UINT message;
    LPARAM lParam;
};

// The steps are played in order on a new button. The clicks, state and colour are what must hold
// after the last of them, not in between.
struct TapCase {
    const char* name;
    int mode;
    int shown;
    std::vector<Step> steps;
    int clicks;
    int state;
    std::uint32_t shows;
};

// A push button clicks when a press on it is followed by a release on it, and its state is 1 only
// in between. A toggle changes state on that release instead. The state message cases show that
// its lParam is read as a point too: 0 reads as 0, 0, which is off the button and ends the press,
// while kInside keeps it.
TEST_F(ImageButtons, FollowTapsByModeAndPlace)
{
    const UINT down = WM_LBUTTONDOWN;
    const UINT up = WM_LBUTTONUP;
    const UINT state = launcher::WM_SCREEN_STATE;
    const TapCase cases[] = {
        { "push: a tap clicks once", launcher::ui::Push, 1, { { down, kInside }, { up, kInside } }, 1, 0, kPicture1 },
        { "push: a press shows picture 2", launcher::ui::Push, 1, { { down, kInside } }, 0, 1, kPicture2 },
        { "push: a release elsewhere drops the press", launcher::ui::Push, 1, { { down, kInside }, { up, kOutside } },
            0, 0, kPicture1 },
        { "push: a release without a press does nothing", launcher::ui::Push, 1, { { up, kInside } }, 0, 0, kPicture1 },
        { "push: a release elsewhere then inside does not click", launcher::ui::Push, 1,
            { { down, kInside }, { up, kOutside }, { up, kInside } }, 0, 0, kPicture1 },
        { "push: a state message reading as a point elsewhere ends the press", launcher::ui::Push, 1,
            { { down, kInside }, { state, 0 }, { up, kInside } }, 0, 0, kPicture1 },
        { "push: a state message reading as a point on it keeps the press", launcher::ui::Push, 1,
            { { down, kInside }, { state, kInside }, { up, kInside } }, 1, 0, kPicture1 },
        { "toggle: a tap turns it on", launcher::ui::Toggle, 1, { { down, kInside }, { up, kInside } }, 1, 1,
            kPicture2 },
        { "toggle: a press alone changes nothing", launcher::ui::Toggle, 1, { { down, kInside } }, 0, 0, kPicture1 },
        { "toggle: two taps turn it on and off", launcher::ui::Toggle, 1,
            { { down, kInside }, { up, kInside }, { down, kInside }, { up, kInside } }, 2, 0, kPicture1 },
        { "toggle: a release elsewhere keeps the state", launcher::ui::Toggle, 1,
            { { down, kInside }, { up, kOutside } }, 0, 0, kPicture1 },
        { "hidden: a tap on its rectangle does nothing", launcher::ui::Push, 0, { { down, kInside }, { up, kInside } },
            0, 0, kGround },
        { "selected: shows picture 2 and ignores taps", launcher::ui::Selected, 1,
            { { down, kInside }, { up, kInside } }, 0, 1, kPicture2 },
        { "disabled: shows picture 3 and ignores taps", launcher::ui::Disabled, 1,
            { { down, kInside }, { up, kInside } }, 0, 2, kPicture3 },
        { "the left and top edges are on it", launcher::ui::Push, 1,
            { { down, Point(100, 100) }, { up, Point(100, 100) } }, 1, 0, kPicture1 },
        { "the right edge is off it", launcher::ui::Push, 1, { { down, Point(150, 120) }, { up, Point(150, 120) } }, 0,
            0, kPicture1 },
        { "the bottom edge is off it", launcher::ui::Push, 1, { { down, Point(120, 140) }, { up, Point(120, 140) } }, 0,
            0, kPicture1 },
        { "coordinates are signed", launcher::ui::Push, 1, { { down, kInside }, { up, Point(-30000, 120) } }, 0, 0,
            kPicture1 },
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new button for each case, so that no press or click count carries over.
        CountingButton button;
        Make(button, c.mode, c.shown);
        for (const Step& step : c.steps)
            button.HandleMessage(step.message, 0, step.lParam);
        EXPECT_EQ(button.clicks, c.clicks);
        EXPECT_EQ(button.GetState(), c.state);
        EXPECT_EQ(Shows(button), c.shows);
    }
}

// Both halves of a push tap change the picture, so both must ask for a repaint of exactly the
// button's rectangle.
TEST_F(ImageButtons, APushTapRepaintsTheButtonOnPressAndReleaseWithoutErasing)
{
    CountingButton button;
    Make(button, launcher::ui::Push);
    // Drops the repaint requests left from setting up, so that the next one comes from the press
    // alone.
    TakeUpdate();
    EXPECT_TRUE(button.HandleMessage(WM_LBUTTONDOWN, 0, kInside));
    // Collected before the release is sent; otherwise the two requests would merge into one.
    Update pressed = TakeUpdate();
    EXPECT_TRUE(button.HandleMessage(WM_LBUTTONUP, 0, kInside));
    Update released = TakeUpdate();
    for (const Update& update : { pressed, released }) {
        EXPECT_EQ(update.bounds.left, kButton.left);
        EXPECT_EQ(update.bounds.top, kButton.top);
        EXPECT_EQ(update.bounds.right, kButton.right);
        EXPECT_EQ(update.bounds.bottom, kButton.bottom);
        EXPECT_FALSE(update.erase);
    }
}

TEST_F(ImageButtons, AToggleRepaintsOnlyOnTheRelease)
{
    CountingButton button;
    Make(button, launcher::ui::Toggle);
    TakeUpdate();
    // A toggle looks the same while pressed, so it reports the press as not handled and asks for
    // no repaint.
    EXPECT_FALSE(button.HandleMessage(WM_LBUTTONDOWN, 0, kInside));
    EXPECT_TRUE(TakeUpdate().Nothing());
    EXPECT_TRUE(button.HandleMessage(WM_LBUTTONUP, 0, kInside));
    EXPECT_EQ(TakeUpdate().bounds.right, kButton.right);
}

// The return value tells whether the mode is known, not whether a picture appeared: a push button
// in state 2 paints nothing yet returns true, while mode 4 returns false.
TEST_F(ImageButtons, PaintChoosesThePictureByModeAndState)
{
    struct Case {
        int mode;
        int state;
        bool painted;
        std::uint32_t shows;
    };
    const Case cases[] = {
        { launcher::ui::Push, 0, true, kPicture1 },
        { launcher::ui::Push, 1, true, kPicture2 },
        { launcher::ui::Push, 2, true, kGround },
        { launcher::ui::Toggle, 0, true, kPicture1 },
        { launcher::ui::Toggle, 1, true, kPicture2 },
        { launcher::ui::Toggle, -1, true, kGround },
        { launcher::ui::Selected, 0, true, kPicture2 },
        { launcher::ui::Disabled, 0, true, kPicture3 },
        { 4, 0, false, kGround },
        { -1, 0, false, kGround },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", state " << c.state);
        CountingButton button;
        Make(button, c.mode);
        // Must follow Make, whose Setup would overwrite the state.
        button.SetState(c.state);
        Canvas canvas(200, 200, RGB(0, 0, 0));
        EXPECT_EQ(button.Paint(canvas.dc()), c.painted);
        EXPECT_EQ(canvas.surface().Pixel(125, 120), c.shows);
    }
}

TEST_F(ImageButtons, SetupGivesTheModesStartingStateAndLeavesItForAnUnknownMode)
{
    CountingButton button;
    Make(button, launcher::ui::Disabled);
    EXPECT_EQ(button.GetState(), 2);
    Make(button, launcher::ui::Selected);
    EXPECT_EQ(button.GetState(), 1);
    // Mode 9 is unknown. The state before it is 1, not 0, so a reset would be noticed.
    Make(button, 9);
    EXPECT_EQ(button.GetState(), 1);
    Make(button, launcher::ui::Toggle);
    EXPECT_EQ(button.GetState(), 0);
}

TEST_F(ImageButtons, APathLongerThanItsFieldIsCutToTheField)
{
    // The first 126 characters of the long path name a picture.
    const std::string folder = "ResidentFlash/Test/";
    // The folder has 19 characters, so the name gets 126 - 1 - 19 - 4 = 102. With the leading
    // backslash and the extension that makes exactly 126.
    std::string name(126 - 1 - folder.size() - 4, 'p');
    WriteBmp(m_device, folder + name + ".bmp", 50, 40, Framed(50, 40, kPicture2, 0));
    std::u16string cut = u"\\ResidentFlash\\Test\\" + std::u16string(name.begin(), name.end()) + u".bmp";
    ASSERT_EQ(cut.size(), 126u);
    // The tail has an extension of its own, so only a path cut after 126 characters leads to the
    // picture on the device.
    std::u16string long_path = cut + u"\\beyond\\the\\field\\" + std::u16string(150, u'x') + u".bmp";

    CountingButton button;
    // Calls Setup directly because Make has fixed paths.
    button.Setup(MainWindow(), launcher::ui::Push, long_path.c_str(), u"", u"");
    button.SetRect(kButton.left, kButton.top, kButton.right - kButton.left, kButton.bottom - kButton.top);
    button.SetShown(1);
    EXPECT_EQ(Shows(button), kPicture2);
}

}
