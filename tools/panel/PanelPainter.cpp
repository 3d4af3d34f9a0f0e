/*
 * Draws the whole panel into a device context from two inputs: the terminal's state as observed
 * and the view's own state, such as held controls, slider values and the status text. Paint clears
 * the window and then calls one function for each group, which takes its places from PanelLayout.
 * All drawing goes through Canvas, which makes brushes and fonts for a single call and frees them
 * again. Nothing is kept between two paints.
 */
#include "PanelPainter.h"

#include "platform/core/WideString.h"
#include "platform/gdi/GdiApi.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace panel {

namespace {

constexpr COLORREF kBackground = RGB(0x23, 0x27, 0x2E);
constexpr COLORREF kHeading = RGB(0x8F, 0xA3, 0xBF);
constexpr COLORREF kRule = RGB(0x39, 0x40, 0x4B);
constexpr COLORREF kFace = RGB(0x37, 0x3E, 0x4A);
constexpr COLORREF kBorder = RGB(0x4A, 0x53, 0x62);
constexpr COLORREF kHeldFace = RGB(0x4C, 0x7D, 0xC9);
constexpr COLORREF kText = RGB(0xE8, 0xEC, 0xF1);
constexpr COLORREF kQuiet = RGB(0xA8, 0xB3, 0xC2);
constexpr COLORREF kKeyCap = RGB(0x26, 0x2B, 0x33);
constexpr COLORREF kOn = RGB(0x3C, 0xB3, 0x71);
constexpr COLORREF kAccent = RGB(0x5B, 0x9B, 0xE9);
constexpr COLORREF kWell = RGB(0x1B, 0x1F, 0x25);
constexpr COLORREF kFailed = RGB(0xE5, 0x73, 0x73);

// Negative heights ask GDI for the height of the characters themselves, without the internal
// leading of the cell.
constexpr LONG kTextHeight = -13;
constexpr LONG kSmallHeight = -11;
constexpr LONG kLargeHeight = -17;

std::u16string Wide(const std::string& text)
{
    return ce::WideFromUtf8(text);
}

// The terminal's own face, which has Hangul; its backslash is the won sign
// of the Korean code page, so paths read better in a narrow Latin face.
constexpr const WCHAR* kLatinFace = u"DejaVu Sans Condensed";

bool HasHangul(const std::u16string& text)
{
    // The limit is where the Hangul Jamo block begins, but everything above it counts too,
    // including the ellipsis U+2026. Ask before an ellipsis is added.
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x1100; });
}

// One face, in one size and weight, selected into a DC while it lives.
class Font {
public:
    // A null face leaves the name zeroed, and the font mapper then chooses by the other fields. A
    // given name is copied with its terminator and must fit lfFaceName; kLatinFace takes 22 units
    // of it.
    Font(HDC hdc, LONG height, bool bold, const WCHAR* face = nullptr)
        : m_dc(hdc)
    {
        LOGFONTW logfont {};
        if (face)
            std::char_traits<WCHAR>::copy(logfont.lfFaceName, face, std::char_traits<WCHAR>::length(face) + 1);
        logfont.lfHeight = height;
        logfont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        logfont.lfCharSet = DEFAULT_CHARSET;
        logfont.lfQuality = ANTIALIASED_QUALITY;
        m_font = CreateFontIndirectW(&logfont);
        m_old = SelectObject(hdc, m_font);
    }
    ~Font()
    {
        // The old font goes back first, because a GDI object must not be deleted while it is
        // selected into a DC.
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    HDC m_dc;
    HFONT m_font { nullptr };
    HGDIOBJ m_old { nullptr };
};

// Draws on a DC it does not own, which must outlive it. The transparent background mode stays set
// on that DC afterwards.
class Canvas {
public:
    explicit Canvas(HDC hdc)
        : m_dc(hdc)
    {
        SetBkMode(hdc, TRANSPARENT);
    }

    // FillRect leaves out the right and bottom edges, the same convention that PanelLayout uses
    // for hit testing.
    void Fill(const RECT& rect, COLORREF colour) const
    {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(m_dc, &rect, brush);
        DeleteObject(brush);
    }

    // Four strips one pixel wide, all inside the rectangle. It has to come after a Fill of the
    // same rectangle, which would cover it.
    void Frame(const RECT& rect, COLORREF colour) const
    {
        Fill({ rect.left, rect.top, rect.right, rect.top + 1 }, colour);
        Fill({ rect.left, rect.bottom - 1, rect.right, rect.bottom }, colour);
        Fill({ rect.left, rect.top, rect.left + 1, rect.bottom }, colour);
        Fill({ rect.right - 1, rect.top, rect.right, rect.bottom }, colour);
    }

    void Text(const std::u16string& text, RECT rect, COLORREF colour, LONG height, bool bold,
        UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE, const WCHAR* face = nullptr) const
    {
        Font font(m_dc, height, bold, face);
        SetTextColor(m_dc, colour);
        // DT_NOPREFIX shows an ampersand in a path or a program name as it is, instead of
        // underlining the next letter.
        DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
    }

    // Gives the drawn width only when height, weight and face are the same as in the call to Text.
    int TextWidth(const std::u16string& text, LONG height, bool bold, const WCHAR* face = nullptr) const
    {
        Font font(m_dc, height, bold, face);
        SIZE size {};
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HDC m_dc;
};

void PaintSections(const Canvas& canvas)
{
    for (const PanelLayout::Section& section : PanelLayout::Sections()) {
        std::u16string title(section.title);
        // A heading's rule runs to the end of its column.
        LONG column_end = section.at.x < PanelLayout::kWidth / 2 ? 316 : 628;
        RECT rect { section.at.x, section.at.y, column_end, section.at.y + 16 };
        canvas.Text(title, rect, kHeading, kSmallHeight, true);
        int width = canvas.TextWidth(title, kSmallHeight, true);
        // The rule begins 8 pixels after the measured title, so it follows any change of the
        // wording.
        canvas.Fill({ rect.left + width + 8, rect.top + 8, rect.right, rect.top + 9 }, kRule);
    }
}

void PaintButton(const Canvas& canvas, const Control& control, bool held, const std::u16string& label)
{
    canvas.Fill(control.rect, held ? kHeldFace : kFace);
    canvas.Frame(control.rect, held ? kAccent : kBorder);
    RECT text = control.rect;
    text.left += 10;
    // Without a key the label is centred over the whole face; with one it starts 10 pixels in and
    // leaves the right end to the key cap.
    if (control.shortcut.empty()) {
        text.left = control.rect.left;
        canvas.Text(label, text, kText, kTextHeight, false, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    canvas.Text(label, text, kText, kTextHeight, false);
    // The key that works it, as a key cap at the right end.
    std::u16string key(control.shortcut);
    // One-letter keys share a minimum width of 20; a longer name such as Home widens the cap to
    // its text plus 10. The cap's right edge stays 8 pixels inside the button.
    int width = std::max(20, canvas.TextWidth(key, kSmallHeight, true) + 10);
    RECT cap { control.rect.right - 8 - width, control.rect.top + 7, control.rect.right - 8, control.rect.bottom - 7 };
    canvas.Fill(cap, kKeyCap);
    canvas.Frame(cap, kBorder);
    canvas.Text(key, cap, kQuiet, kSmallHeight, true, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintToggle(const Canvas& canvas, const Control& control, bool held, bool on)
{
    PaintButton(canvas, control, held, std::u16string(control.label) + (on ? u": on" : u": off"));
    // Drawn after PaintButton, whose fill would hide it. The lamp is 10 pixels square, with 11
    // above and below it in the 32-pixel row.
    RECT lamp { control.rect.left + 150, control.rect.top + 11, control.rect.left + 160, control.rect.top + 21 };
    canvas.Fill(lamp, on ? kOn : kWell);
    canvas.Frame(lamp, on ? kOn : kBorder);
}

// The row is wider than the control and holds the label on its left and the value on its right.
// For RSSI the label gets x 12 to 60, the track 64 to 238 and the value 246 to 316.
void PaintSlider(const Canvas& canvas, const Control& control, const RECT& row, int value, bool measured,
    const std::u16string& value_text)
{
    canvas.Text(std::u16string(control.label), { row.left, row.top, control.rect.left - 4, row.bottom }, kQuiet,
        kTextHeight, false);
    LONG middle = (control.rect.top + control.rect.bottom) / 2;
    RECT track { control.rect.left, middle - 2, control.rect.right, middle + 2 };
    canvas.Fill(track, kWell);
    canvas.Frame(track, kBorder);
    // Without a measurement the track stays empty and has no knob, so that no position can be
    // mistaken for a value.
    if (measured) {
        int x = PanelLayout::SliderX(control, value);
        canvas.Fill({ track.left, track.top, x, track.bottom }, kAccent);
        // The knob is 9 pixels wide around x. At the lowest value it reaches 4 pixels left of the
        // track, just to where the label's area ends.
        canvas.Fill({ x - 4, control.rect.top + 2, x + 5, control.rect.bottom - 2 }, kText);
    }
    canvas.Text(value_text, { control.rect.right + 8, row.top, row.right, row.bottom }, kText, kTextHeight, false,
        DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

void PaintAntenna(const Canvas& canvas, int level)
{
    const RECT& area = PanelLayout::kAntenna;
    constexpr int kBars = 6;
    for (int bar = 0; bar < kBars; ++bar) {
        // Heights run from 6 to 26. The tallest bar with the 2 pixels below it fills the 28 pixels
        // of kAntenna exactly, so taller bars need a higher area.
        int height = 6 + bar * 4;
        RECT rect { area.left + bar * 8, area.bottom - 2 - height, area.left + bar * 8 + 6, area.bottom - 2 };
        // Level 3 lights bars 0, 1 and 2. A level above six lights them all, and the text still
        // gives the number.
        canvas.Fill(rect, bar < level ? kOn : kWell);
        canvas.Frame(rect, bar < level ? kOn : kBorder);
    }
    canvas.Text(u"Antenna level " + Wide(std::to_string(level)), { area.left + kBars * 8 + 8, area.top, area.right, area.bottom },
        kText, kTextHeight, false);
}

void PaintField(const Canvas& canvas, const Control& control, const PanelView& view)
{
    canvas.Fill(control.rect, kWell);
    canvas.Frame(control.rect, view.field_focused ? kAccent : kBorder);
    RECT text { control.rect.left + 8, control.rect.top, control.rect.right - 8, control.rect.bottom };
    // The hint is shown only while the field is empty and not focused; an empty field with the
    // focus shows just the caret.
    if (view.card_folder.empty() && !view.field_focused) {
        canvas.Text(u"Folder of new map data: " + std::u16string(control.label), text, kQuiet, kTextHeight, false);
        return;
    }
    // The end of a long path is what tells it apart.
    std::u16string shown = view.card_folder;
    int room = text.right - text.left - 4;
    // Cuts from the front until the rest fits together with its ellipsis. One character stays even
    // if it is too wide, which also ends the loop.
    while (shown.size() > 1 && canvas.TextWidth(u"\u2026" + shown, kTextHeight, false) > room)
        shown.erase(0, 1);
    if (shown.size() != view.card_folder.size())
        shown = u"\u2026" + shown;
    canvas.Text(shown, text, kText, kTextHeight, false);
    if (view.field_focused) {
        // The caret stands one pixel behind the shown text; the 4 pixels held back from the room
        // above keep it inside the field.
        int x = static_cast<int>(text.left) + canvas.TextWidth(shown, kTextHeight, false) + 1;
        canvas.Fill({ x, control.rect.top + 6, x + 1, control.rect.bottom - 6 }, kText);
    }
}

// Units change at ten of the larger one and are rounded down, so small sizes stay exact: 10239
// gives "10239 bytes", 10240 gives "10 KB".
std::string Size(std::uint64_t bytes)
{
    char text[32];
    if (bytes >= 10 * 1024 * 1024)
        std::snprintf(text, sizeof text, "%llu MB", static_cast<unsigned long long>(bytes / (1024 * 1024)));
    else if (bytes >= 10 * 1024)
        std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>(bytes / 1024));
    else
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    return text;
}

void PaintKeysAndLine(const Canvas& canvas, const TerminalState& terminal, const PanelView& view)
{
    for (const Control& control : PanelLayout::Controls()) {
        bool held = view.held.count(control.id) != 0;
        // Sliders and the text field are passed over here, since PaintModem and PaintCard draw
        // them with their values.
        if (control.kind == ControlKind::Hold || control.kind == ControlKind::Button)
            PaintButton(canvas, control, held, std::u16string(control.label));
        else if (control.kind == ControlKind::Toggle)
            PaintToggle(canvas, control, held, view.camera_on);
    }
    std::optional<int> level = terminal.BacklightLevel();
    std::string backlight = level ? "Backlight level " + std::to_string(*level) : std::string("Backlight off");
    backlight += " (device value " + std::to_string(terminal.backlight_value) + ")";
    canvas.Text(Wide(backlight), PanelLayout::kBacklight, kQuiet, kTextHeight, false);
}

void PaintModem(const Canvas& canvas, const TerminalState& terminal, const PanelView& view)
{
    // A report of strength 0 is no measurement: no modem to measure.
    bool measured = !terminal.modem || terminal.modem->rssi_dbm != 0.0f;
    // The sliders show the view's values and the antenna below shows the terminal's level, so the
    // two can differ. Before any report exists the sliders still show their values.
    PaintSlider(canvas, PanelLayout::Of(ControlId::Rssi), PanelLayout::kRssiText, view.rssi_dbm, measured,
        measured ? Wide(std::to_string(view.rssi_dbm) + " dBm") : u"none");
    PaintSlider(canvas, PanelLayout::Of(ControlId::EcIo), PanelLayout::kEcIoText, view.ecio_db, measured,
        measured ? Wide(std::to_string(view.ecio_db) + " dB") : u"none");
    PaintAntenna(canvas, terminal.AntennaLevel());
}

void PaintCard(const Canvas& canvas, const TerminalState& terminal, const PanelView& view)
{
    PaintField(canvas, PanelLayout::Of(ControlId::CardFolder), view);
    std::string content = "The slot is empty";
    // A card without files is told apart from an empty slot, where terminal.card holds nothing.
    if (terminal.card && terminal.card->files == 0) {
        content = "Card in, empty";
    } else if (terminal.card) {
        content = "Card in: " + std::to_string(terminal.card->files) + (terminal.card->files == 1 ? " file, " : " files, ")
            + Size(terminal.card->bytes) + (terminal.card->map_data ? ", new map data" : ", no map data");
    }
    canvas.Text(Wide(content), PanelLayout::kCardContent, kQuiet, kTextHeight, false);
}

void PaintTerminal(const Canvas& canvas, const TerminalState& terminal)
{
    const RECT& volume = PanelLayout::kVolume;
    std::u16string level = u"Volume " + Wide(std::to_string(terminal.volume_level));
    canvas.Text(level, volume, kText, kLargeHeight, true);
    int width = canvas.TextWidth(level, kLargeHeight, true);
    // At level 0 the saved volume is shown as the one that comes back.
    std::string sound = terminal.volume_level == 0 ? "muted, back to " + std::to_string(terminal.saved_volume)
                                                   : std::string("sound on");
    canvas.Text(Wide(sound), { volume.left + width + 10, volume.top, volume.right, volume.bottom }, kQuiet,
        kTextHeight, false);

    const RECT& programs = PanelLayout::kPrograms;
    // 72 pixels of height at 18 a row make 4 rows, so two columns hold 8 entries.
    int rows = (programs.bottom - programs.top) / PanelLayout::kProgramRow;
    int columns = 2;
    int column_width = (programs.right - programs.left) / columns;
    std::size_t shown = std::min<std::size_t>(terminal.programs.size(), static_cast<std::size_t>(rows * columns));
    if (terminal.programs.empty())
        canvas.Text(u"none", { programs.left, programs.top, programs.right, programs.top + PanelLayout::kProgramRow },
            kQuiet, kTextHeight, false);
    for (std::size_t i = 0; i < shown; ++i) {
        std::u16string name = Wide(terminal.programs[i]);
        // The last place stands for itself and all that follow. With 10 programs, place 8 has i =
        // 7 and reads "and 3 more".
        if (i + 1 == shown && shown < terminal.programs.size())
            name = u"and " + Wide(std::to_string(terminal.programs.size() - i)) + u" more";
        // Fills the first column downwards before the second: entry 5 goes to column 1, row 1, at
        // x 480 and y 98.
        LONG x = programs.left + static_cast<LONG>(i / static_cast<std::size_t>(rows)) * column_width;
        LONG y = programs.top + static_cast<LONG>(i % static_cast<std::size_t>(rows)) * PanelLayout::kProgramRow;
        canvas.Fill({ x, y + 7, x + 4, y + 11 }, kOn);
        canvas.Text(name, { x + 10, y, x + column_width - 4, y + PanelLayout::kProgramRow }, kText, kTextHeight, false);
    }

    const RECT& debug = PanelLayout::kDebugOutput;
    canvas.Fill(debug, kWell);
    int lines = (debug.bottom - debug.top - 4) / PanelLayout::kDebugRow;
    // Only the newest lines are drawn. The view holds 192 / 14 = 13 of them, so of 20 lines the
    // first is number 7. The sizes are compared first because the unsigned difference would wrap
    // for a short log.
    std::size_t first = terminal.debug_lines.size() > static_cast<std::size_t>(lines)
        ? terminal.debug_lines.size() - static_cast<std::size_t>(lines)
        : 0;
    LONG y = debug.top + 2;
    for (std::size_t i = first; i < terminal.debug_lines.size(); ++i, y += PanelLayout::kDebugRow) {
        // The host's text has no tab stops: a tab is a few blanks.
        std::u16string line;
        for (char16_t c : Wide(terminal.debug_lines[i]))
            line += c == u'\t' ? std::u16string(u"    ") : std::u16string(1, c);
        // Chosen before the ellipsis is added, which HasHangul would take for Hangul. The same
        // face serves measuring and drawing.
        const WCHAR* face = HasHangul(line) ? nullptr : kLatinFace;
        // A line too long for the view ends in an ellipsis, not in half a
        // letter.
        int room = debug.right - debug.left - 10;
        // Measured without the ellipsis first, so a line that just fits is left whole.
        if (canvas.TextWidth(line, kSmallHeight, false, face) > room) {
            while (line.size() > 1 && canvas.TextWidth(line + u"\u2026", kSmallHeight, false, face) > room)
                line.pop_back();
            line += u"\u2026";
        }
        canvas.Text(line, { debug.left + 6, y, debug.right - 4, y + PanelLayout::kDebugRow }, kQuiet, kSmallHeight,
            false, DT_LEFT | DT_VCENTER | DT_SINGLELINE, face);
    }
}

void PaintStatus(const Canvas& canvas, const PanelView& view)
{
    const RECT& status = PanelLayout::kStatus;
    canvas.Fill({ status.left, status.top, status.right, status.top + 1 }, kRule);
    // This format has no DT_SINGLELINE, which would stop the wrapping; a long message runs over
    // several lines from the top and is clipped at the bottom of kStatus.
    canvas.Text(view.status, { status.left, status.top + 6, status.right, status.bottom },
        view.status_failed ? kFailed : kQuiet, kTextHeight, false, DT_LEFT | DT_TOP | DT_WORDBREAK);
}

}

void PanelPainter::Paint(HDC hdc, const TerminalState& terminal, const PanelView& view)
{
    Canvas canvas(hdc);
    // Covers the whole window first, so nothing of an earlier paint shows through where a text has
    // become shorter.
    canvas.Fill({ 0, 0, PanelLayout::kWidth, PanelLayout::kHeight }, kBackground);
    PaintSections(canvas);
    PaintKeysAndLine(canvas, terminal, view);
    PaintModem(canvas, terminal, view);
    PaintCard(canvas, terminal, view);
    PaintTerminal(canvas, terminal);
    PaintStatus(canvas, view);
}

}
