#pragma once

#include <cstdint>

// Handle types, values and constants of the window-system API that the program's logic
// calls. The handles are opaque: each backend defines the structs behind them.
namespace platform {

struct Window;
struct DeviceContext;
struct GdiObject;
struct Menu;
struct AcceleratorTable;
struct Cursor;

using HWND = Window*;
using HDC = DeviceContext*;
using HGDIOBJ = GdiObject*;
using HPEN = GdiObject*;
using HMENU = Menu*;
using HACCEL = AcceleratorTable*;
using HCURSOR = Cursor*;

using UINT = uint32_t;
using DWORD = uint32_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t((c >> 16) & 0xFF); }

// A point in device units.
struct POINT {
    int X = 0;
    int Y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

// Device units: x to the right, y downwards. right and bottom lie just outside.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD DS_MODALFRAME = 0x00000080;

// Control styles.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_SORT = 0x100;

// Messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_DROPFILES = 0x0233;  // lParam: const std::vector<std::string>* of paths; posted
constexpr UINT WM_COMMAND = 0x0111;   // wParam: the command number
constexpr UINT WM_TIMER = 0x0113;     // wParam: the timer's id (SetTimer)
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_FILECHANGED = WM_USER + 1;  // wParam: the watch (WatchFile, WatchDescriptor)
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr LRESULT CB_ERR = -1;

// WM_SIZE kinds (wParam); lParam holds the client width in its low 16 bits and the
// height in the next 16.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Menu flags.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MENU_ITEM_NOT_FOUND = 0xFFFFFFFF;

// Message boxes and dialog results.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// ShowWindow.
constexpr int SW_SHOWNORMAL = 1;

// Printer escapes.
constexpr int NEWFRAME = 1;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;

// System cursors for LoadCursor.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_WAIT = 32514;

// Virtual keys of the mouse buttons, for GetAsyncKeyState.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;

// Virtual keys of the accelerator table.
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;

constexpr uint16_t LOWORD(LPARAM v) { return uint16_t(uintptr_t(v) & 0xFFFF); }
constexpr uint16_t HIWORD(LPARAM v) { return uint16_t((uintptr_t(v) >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(uint16_t lo, uint16_t hi) { return LPARAM(uintptr_t(lo) | (uintptr_t(hi) << 16)); }

}  // namespace platform
