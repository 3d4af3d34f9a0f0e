/*
 * Plain structures, opaque handle types and numbers shared by the drawing, text and rectangle
 * code; the only logic is the packing and unpacking of colours. Several groups of constants are
 * tied to tables or tests elsewhere, so a number cannot be changed here alone.
 */
#pragma once

// The Win32 GDI types and constants that the launcher uses.

#include "platform/core/Win32Types.h"

// Right and bottom lie just outside, so { 2, 3, 5, 7 } is 3 wide and 4 high.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT {
    LONG x;
    LONG y;
};

// GetTextExtentPoint32W puts the width of the string in cx and the height of the font in cy.
struct SIZE {
    LONG cx;
    LONG cy;
};

using COLORREF = DWORD;

// Red sits in the lowest byte: RGB(255, 255, 225) is 0x00E1FFFF. Surface pixels have red and blue
// the other way round, so a colour goes through Surface::PixelFromColor before it is stored as a
// pixel.
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF color)
{
    return static_cast<BYTE>(color & 0xFF);
}
constexpr BYTE GetGValue(COLORREF color)
{
    return static_cast<BYTE>((color >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF color)
{
    return static_cast<BYTE>((color >> 16) & 0xFF);
}

// RGB leaves the top byte zero, so no colour made by it can equal this value.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// As on Win32: each kind of GDI object has a handle type of its own, and
// the calls that take any of them (SelectObject, DeleteObject,
// GetObjectType) take an HGDIOBJ, which every one of them, and a DC, turns
// into without a cast.
using HGDIOBJ = void*;
using HDC = struct HDC__*;
using HBITMAP = struct HBITMAP__*;
using HFONT = struct HFONT__*;
using HBRUSH = struct HBRUSH__*;

constexpr int LF_FACESIZE = 32;

// Holds no pointers, the face name being an array inside it, so a plain copy such as FontObject's
// stands on its own.
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // Room for 31 characters and the terminator.
    WCHAR lfFaceName[LF_FACESIZE];
};

// GetTextMetricsW clears the whole structure before it fills it, so a field it does not set reads
// as zero.
struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, while bmWidth counts pixels: 10 pixels of 32 bits without
    // padding take 40.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;

constexpr BYTE ANSI_CHARSET = 0;
// Not zero, so a LOGFONTW that was only cleared asks for ANSI_CHARSET and not for this.
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE HANGEUL_CHARSET = 129;
constexpr BYTE JOHAB_CHARSET = 130;

constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;

// Raster operations: only the copy is supported.
constexpr DWORD SRCCOPY = 0x00CC0020;

// Background modes.
constexpr int TRANSPARENT = 1;
// The DC's lasting background mode, distinct from ETO_OPAQUE, which makes a single ExtTextOutW
// call fill its rectangle whatever the mode.
constexpr int OPAQUE = 2;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
// FontOf falls back to this one when the DC's handle gives no font.
constexpr int SYSTEM_FONT = 13;
// Also the last index of the 18 entries of GdiObjectTable::m_stock.
constexpr int DEFAULT_GUI_FONT = 17;

// System colour indexes (GetSysColor). The device's indexes carry
// SYS_COLOR_INDEX_FLAG, so their numbers differ from the desktop's.
constexpr int SYS_COLOR_INDEX_FLAG = 0x40000000;
// SystemColorSlot clears the flag and what remains is the position in kScheme: COLOR_BTNFACE,
// 0x4000000F, becomes slot 15. The numbers must therefore keep the order of that table.
constexpr int COLOR_SCROLLBAR = 0 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BACKGROUND = 1 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
constexpr int COLOR_ACTIVECAPTION = 2 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INACTIVECAPTION = 3 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_MENU = 4 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_WINDOW = 5 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_WINDOWFRAME = 6 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_MENUTEXT = 7 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_WINDOWTEXT = 8 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_CAPTIONTEXT = 9 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_ACTIVEBORDER = 10 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INACTIVEBORDER = 11 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_APPWORKSPACE = 12 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_HIGHLIGHT = 13 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_HIGHLIGHTTEXT = 14 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BTNFACE = 15 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BTNTEXT = 18 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BTNHIGHLIGHT = 20 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_3DLIGHT = 22 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INFOTEXT = 23 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_INFOBK = 24 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_STATIC = 25 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_STATICTEXT = 26 | SYS_COLOR_INDEX_FLAG;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27 | SYS_COLOR_INDEX_FLAG;
// A colour added after this one needs its own entry in kScheme, and a slot below
// kSystemColorCount, or SystemColorSlot gives nothing for it.
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28 | SYS_COLOR_INDEX_FLAG;

// GetObjectType results.
constexpr DWORD OBJ_BRUSH = 2;
// Brush, font and bitmap objects return their number from Type(); a memory DC has a number apart
// from other DCs.
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_FONT = 6;
constexpr DWORD OBJ_BITMAP = 7;
constexpr DWORD OBJ_MEMDC = 10;

// Clip box results.
constexpr int ERROR = 0;
// An empty region is not zero, so a nonzero result does not mean that there is anything to draw
// on.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// DrawText formats.
constexpr UINT DT_TOP = 0x00000000;
// Zero, like DT_TOP, so it cannot be tested with &; it is what DrawTextW does when neither
// DT_CENTER nor DT_RIGHT is set.
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
// DrawTextW drops this and DT_BOTTOM unless DT_SINGLELINE is set, and prefers this one when both
// are.
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;
// Also lifts the stop at the bottom edge, so DrawTextW goes through every line.
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
