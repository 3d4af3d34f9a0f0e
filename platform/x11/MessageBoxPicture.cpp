/*
 * Lays out a message box, paints it into a surface of its own and later tells which button a point
 * falls on. Draw measures the text first, since the text sets the height of the box, then paints
 * caption, text and buttons and records each button's rectangle. AnswerAt searches those same
 * rectangles, so what is seen and what can be clicked agree. Small owner classes free the GDI
 * objects and the DC when they go out of scope.
 */
#include "platform/x11/MessageBoxPicture.h"

#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/GdiApi.h"
#include "platform/gdi/Region.h"

#include <algorithm>

namespace ce {

namespace {

constexpr int kWidth = 480;
constexpr int kCaptionHeight = 40;
constexpr int kMargin = 20;
constexpr int kMinTextHeight = 40;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 44;
constexpr int kButtonGap = 16;

constexpr COLORREF kFace = RGB(0xF2, 0xF2, 0xF2);
constexpr COLORREF kCaption = RGB(0x1F, 0x3A, 0x5F);
constexpr COLORREF kCaptionText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kText = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kButton = RGB(0xDD, 0xE3, 0xEA);
constexpr COLORREF kButtonEdge = RGB(0x6A, 0x7B, 0x90);

const char16_t* LabelOf(int answer)
{
    switch (answer) {
    case IDOK:
        return u"확인";
    case IDCANCEL:
        return u"취소";
    case IDYES:
        return u"예";
    case IDNO:
        return u"아니요";
    default:
        return u"";
    }
}

// A GDI font of the device, in pixels of character height.
class Font {
public:
    Font(int height, LONG weight)
    {
        LOGFONTW description {};
        // Negative asks for character height; a positive value would be taken as the height of the
        // whole cell, leading included.
        description.lfHeight = -height;
        description.lfWeight = weight;
        description.lfCharSet = DEFAULT_CHARSET;
        m_font = CreateFontIndirectW(&description);
    }
    ~Font() { DeleteObject(m_font); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    HFONT get() const { return m_font; }

private:
    HFONT m_font { nullptr };
};

class Brush {
public:
    explicit Brush(COLORREF color)
        : m_brush(CreateSolidBrush(color))
    {
    }
    ~Brush() { DeleteObject(m_brush); }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    HBRUSH get() const { return m_brush; }

private:
    HBRUSH m_brush { nullptr };
};

// A DC over a surface, released with the picture drawn.
class SurfaceDC {
public:
    explicit SurfaceDC(const std::shared_ptr<Surface>& surface)
        : m_dc(CreateWindowDC(surface, Region(surface->Bounds()), nullptr))
    {
    }
    ~SurfaceDC() { ReleaseWindowDC(m_dc); }
    SurfaceDC(const SurfaceDC&) = delete;
    SurfaceDC& operator=(const SurfaceDC&) = delete;
    HDC get() const { return m_dc; }

private:
    HDC m_dc { nullptr };
};

// Wraps the text at `width` and returns the height it takes. DT_CALCRECT only adjusts the
// rectangle and draws nothing, so a 1 by 1 surface is enough to get a DC. The font and
// DT_WORDBREAK | DT_NOPREFIX must match those in Draw, or the text would break into other lines
// than measured.
int MeasureText(WStringView text, HFONT font, int width)
{
    auto scratch = std::make_shared<Surface>(1, 1);
    SurfaceDC dc(scratch);
    SelectObject(dc.get(), font);
    RECT area { 0, 0, width, 0 };
    DrawTextW(dc.get(), text.data(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return area.bottom - area.top;
}

}

std::vector<int> MessageBoxPicture::Answers(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return { IDOK, IDCANCEL };
    case MB_YESNO:
        return { IDYES, IDNO };
    case MB_YESNOCANCEL:
        return { IDYES, IDNO, IDCANCEL };
    case MB_OK:
        return { IDOK };
    default:
        // Types without a case of their own, such as 5, get OK and Cancel.
        return { IDOK, IDCANCEL };
    }
}

MessageBoxPicture MessageBoxPicture::Draw(WStringView caption, WStringView text, UINT type, SIZE screen)
{
    Font caption_font(20, FW_BOLD);
    Font text_font(20, 400);
    int width = std::min<int>(kWidth, screen.cx);
    int text_width = width - 2 * kMargin;
    int button_top_max = screen.cy - kButtonHeight - kMargin;
    // On an 800 by 480 screen the text gets 40 to 336 pixels. The inner max keeps the upper limit
    // from falling below 40 on a short screen, since std::clamp needs its limits in order.
    int text_height = std::clamp(MeasureText(text, text_font.get(), text_width), kMinTextHeight,
        std::max(kMinTextHeight, button_top_max - kCaptionHeight - 2 * kMargin));
    // Text 100 pixels high gives 40 + 20 + 100 + 20 + 44 + 20 = 244, and a box of 480 by 244 lands
    // at 160, 118 on an 800 by 480 screen.
    int height = std::min<int>(kCaptionHeight + kMargin + text_height + kMargin + kButtonHeight + kMargin, screen.cy);

    MessageBoxPicture picture;
    picture.m_surface = std::make_shared<Surface>(width, height);
    picture.m_placement = RECT { (screen.cx - width) / 2, (screen.cy - height) / 2, 0, 0 };
    picture.m_placement.right = picture.m_placement.left + width;
    picture.m_placement.bottom = picture.m_placement.top + height;

    SurfaceDC dc(picture.m_surface);
    HDC hdc = dc.get();
    SetBkMode(hdc, TRANSPARENT);
    Brush face(kFace);
    Brush bar(kCaption);
    Brush button_face(kButton);
    Brush button_edge(kButtonEdge);
    RECT whole { 0, 0, width, height };
    FillRect(hdc, &whole, face.get());
    RECT caption_bar { 0, 0, width, kCaptionHeight };
    FillRect(hdc, &caption_bar, bar.get());

    SelectObject(hdc, caption_font.get());
    SetTextColor(hdc, kCaptionText);
    RECT caption_text { kMargin / 2, 0, width - kMargin / 2, kCaptionHeight };
    DrawTextW(
        hdc, caption.data(), static_cast<int>(caption.size()), &caption_text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

    SelectObject(hdc, text_font.get());
    SetTextColor(hdc, kText);
    RECT text_area { kMargin, kCaptionHeight + kMargin, width - kMargin, kCaptionHeight + kMargin + text_height };
    DrawTextW(hdc, text.data(), static_cast<int>(text.size()), &text_area, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);

    std::vector<int> answers = Answers(type);
    // Answers never returns an empty list, so size() - 1 cannot wrap. Three buttons take 3 * 120 +
    // 2 * 16 = 392 pixels, which puts their left edges at 44, 180 and 316 in a box 480 wide.
    int row_width = static_cast<int>(answers.size()) * kButtonWidth + static_cast<int>(answers.size() - 1) * kButtonGap;
    int left = (width - row_width) / 2;
    int top = height - kMargin - kButtonHeight;
    for (int answer : answers) {
        RECT rect { left, top, left + kButtonWidth, top + kButtonHeight };
        FillRect(hdc, &rect, button_edge.get());
        // The edge colour has filled the whole button; the inset face leaves two pixels of it as a
        // border.
        RECT inner { rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2 };
        FillRect(hdc, &inner, button_face.get());
        RECT label = rect;
        DrawTextW(hdc, LabelOf(answer), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        // Kept in box coordinates, border included.
        picture.m_buttons.push_back(Button { answer, rect });
        left += kButtonWidth + kButtonGap;
    }
    // Takes text_font out of the DC before its owner deletes it.
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    return picture;
}

// Takes a point relative to the box, not the screen. Right and bottom edges are exclusive: a
// button from 44 to 164 answers for x = 163 but not 164, and a point between buttons gives 0.
int MessageBoxPicture::AnswerAt(int x, int y) const
{
    for (const Button& button : m_buttons) {
        if (x >= button.rect.left && x < button.rect.right && y >= button.rect.top && y < button.rect.bottom)
            return button.answer;
    }
    return 0;
}

}
