#include "../platform/gdi/GoldenImage.h"
#include "ScreenFixture.h"

#include "base/MessageCatalogue.h"
#include "ui/ScreenManager.h"

namespace {

using launcher::ui::ScreenManager;
using testing_support::kTextTolerance;
using testing_support::MatchesGolden;
using testing_support::ScreenTest;

// These match the fills of the unpressed button pictures and the popup background that the fixture
// writes. Finding the background colour where a button would be means that no button is shown.
constexpr std::uint32_t kOk = 0x27AE60;
constexpr std::uint32_t kNo = 0xC0392B;
constexpr std::uint32_t kPopupGround = 0x3C3C3C;

// Long enough to need wrapping; the line end in front leaves the first line empty.
constexpr const char16_t* kLongText
    = u"\r\nSD카드를 인식할 수 없습니다. 카드를 빼었다가 다시 꽂은 뒤에 단말기를 다시 켜 "
      u"주십시오. 그래도 안 되면 서비스 센터에 문의하여 주십시오.";

bool IsWhite(std::uint32_t pixel)
{
    // Near white is enough, because smoothed glyphs may hold few pure white pixels.
    return (pixel & 0xFF) > 0xF0 && ((pixel >> 8) & 0xFF) > 0xF0 && (pixel >> 16) > 0xF0;
}

// Whether any pixel of the area is (nearly) white, as the popup's text.
bool ShowsText(const ce::Surface& frame, const RECT& area)
{
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (IsWhite(frame.Pixel(x, y)))
                return true;
        }
    }
    return false;
}

class Popup : public ScreenTest {
protected:
    // The home screen lies open beneath, so that the popup is tested over another screen.
    Popup()
    {
        LoadItems({});
        SetVolume(3);
        OpenHome();
    }

    // Asked anew at each use and not kept, since it becomes null once the popup has closed.
    static launcher::ui::PopupDialog* Dialog() { return ScreenManager::Instance()->Popup(); }
};

TEST_F(Popup, LayoutZeroShowsOkAloneAndWrapsTheTextWithinItsRectangle)
{
    OpenPopup(launcher::POPUP_BUTTONS_OK, kLongText);
    ce::Surface frame = Frame();
    // The buttons share the row at y = 342. OK alone sits in the middle at x = 400; with NO beside
    // it, OK moves to 264 and NO takes 536.
    EXPECT_EQ(frame.Pixel(400, 342), kOk);
    EXPECT_EQ(frame.Pixel(536, 342), kPopupGround);
    EXPECT_TRUE(ShowsText(frame, RECT { 294, 148, 718, 235 }));
    // The four empty areas surround the text's rectangle, so a line that is not wrapped or runs
    // too low is caught.
    EXPECT_FALSE(ShowsText(frame, RECT { 61, 62, 294, 300 })) << "left of the text";
    EXPECT_FALSE(ShowsText(frame, RECT { 718, 62, 739, 300 })) << "right of the text";
    EXPECT_FALSE(ShowsText(frame, RECT { 294, 236, 718, 300 })) << "below the text";
    EXPECT_FALSE(ShowsText(frame, RECT { 294, 115, 718, 140 })) << "the line end first leaves a line free";
    EXPECT_TRUE(MatchesGolden(frame, Golden("popup_layout0.png"), kTextTolerance));
}

TEST_F(Popup, LayoutOneShowsOkAndNo)
{
    OpenPopup(launcher::POPUP_BUTTONS_OK_NO, u"\r\n카트립를 실행할 수 없습니다.");
    ce::Surface frame = Frame();
    EXPECT_EQ(frame.Pixel(264, 342), kOk);
    EXPECT_EQ(frame.Pixel(536, 342), kNo);
    EXPECT_EQ(frame.Pixel(400, 342), kPopupGround);
    EXPECT_TRUE(MatchesGolden(frame, Golden("popup_layout1.png"), kTextTolerance));
}

TEST_F(Popup, AnyOtherLayoutShowsNoButton)
{
    for (LPARAM layout : { 2, -1 }) {
        SCOPED_TRACE(layout);
        // Opened with both buttons first, so the layout sent next has to take them away.
        OpenPopup(launcher::POPUP_BUTTONS_OK_NO, u"");
        Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_BUTTONS, layout);
        ce::Surface frame = Frame();
        for (int x : { 264, 400, 536 })
            EXPECT_EQ(frame.Pixel(x, 342), kPopupGround) << x;
    }
}

TEST_F(Popup, ASecondTextReplacesTheFirstAndRepaintsTheWholeWindow)
{
    OpenPopup(launcher::POPUP_BUTTONS_OK, u"\r\nDMB를 실행할 수 없습니다.");
    TakeUpdate();
    std::u16string second = u"\r\nSD카드를 인식할 수 없습니다.";
    // The message carries only a pointer to the text.
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT, reinterpret_cast<LPARAM>(second.c_str()));
    // Overwrites the sender's string before the popup is asked, which proves that it holds a copy
    // of its own.
    second.assign(u"gone");
    EXPECT_EQ(Dialog()->Text(), u"\r\nSD카드를 인식할 수 없습니다.");
    Update update = TakeUpdate();
    EXPECT_EQ(update.bounds.left, 0);
    EXPECT_EQ(update.bounds.right, kWidth);
    EXPECT_EQ(update.bounds.bottom, kHeight);
    EXPECT_TRUE(update.erase);
}

TEST_F(Popup, NoTextAtAllLeavesItEmpty)
{
    OpenPopup(launcher::POPUP_BUTTONS_OK, u"first");
    // A null pointer clears the earlier text instead of leaving "first" in place.
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT, 0);
    EXPECT_EQ(Dialog()->Text(), u"");
}

TEST_F(Popup, ATapWhoseKeyFlagsReadAsTheTextCodeIsATapAndNoText)
{
    OpenPopup(launcher::POPUP_BUTTONS_OK, u"first");
    // MK_LBUTTON, MK_RBUTTON and MK_SHIFT: the flags of both buttons and
    // Shift held are 7, the text code; the point is on OK.
    const WPARAM flags = MK_LBUTTON | 0x0002 | 0x0004;
    Send(WM_LBUTTONDOWN, flags, MAKELPARAM(400, 342));
    EXPECT_EQ(Dialog()->Text(), u"first");
    // The left button is up by now, so its flag is removed and 6 is left.
    Send(WM_LBUTTONUP, flags & ~MK_LBUTTON, MAKELPARAM(400, 342));
    m_programs.RunUntilIdle();
    EXPECT_EQ(Dialog(), nullptr) << "the tap on OK closes the popup";
}

TEST_F(Popup, ItsButtonsCloseItOnceTheTapIsOver)
{
    struct Case {
        const char* name;
        LPARAM layout;
        int x;
        bool closes;
    };
    const Case cases[] = {
        { "OK alone", launcher::POPUP_BUTTONS_OK, 400, true },
        { "where NO would be, without NO", launcher::POPUP_BUTTONS_OK, 536, false },
        { "OK beside NO", launcher::POPUP_BUTTONS_OK_NO, 264, true },
        { "NO", launcher::POPUP_BUTTONS_OK_NO, 536, true },
        { "the middle, without a button", launcher::POPUP_BUTTONS_OK_NO, 400, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPopup(c.layout, u"text");
        Tap(c.x, 342);
        // The close request is posted: the button finishes its tap first.
        EXPECT_NE(Dialog(), nullptr);
        // Delivers the posted close request, if the tap caused one.
        m_programs.RunUntilIdle();
        EXPECT_EQ(Dialog() == nullptr, c.closes);
        // Closes the popup in the cases where the tap did not, so that the next case starts
        // without one.
        Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP);
    }
}

}
