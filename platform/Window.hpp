#pragma once

#include "platform/Types.hpp"

#include <string>

// Windows, the message loop, menus, string table, message boxes and cursors.
namespace platform {

// What a window's owner implements: the backend calls Paint between its begin and end of
// painting, and hands every other message to HandleMessage.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    virtual void Paint(HDC dc) = 0;
    // WM_COMMAND (wParam: command number), WM_SIZE, WM_CLOSE, WM_DESTROY, WM_DROPFILES,
    // WM_TIMER, WM_FILECHANGED.
    // Messages the handler does not handle itself go to DefWindowProc.
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

struct WindowCreation {
    std::string Title;
    DWORD Style = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;  // outer rectangle, screen coordinates
    HMENU Menu = nullptr;
    int IconId = 0;
};

// Without a window (drawing into a picture file): message boxes print their text on
// standard error and are answered IDOK at once. Call it before StartPlatform.
void SetHeadless(bool headless);
// Sets up the backend for the program (Qt: the application object). Call once, before
// anything else but SetHeadless. After SetHeadless(true) Qt always starts offscreen,
// whatever display is named; in the window mode, without any display or with none named
// that can be opened, the program says it needs a display and ends with 1. Without
// XDG_RUNTIME_DIR the toolkit gets a fresh private runtime folder, removed again when the
// program ends.
void StartPlatform(int& argc, char** argv);

HWND CreateWindow(const WindowCreation& creation, WindowHandler& handler);
void ShowWindow(HWND window, int show);
// Destroys the window: WM_DESTROY reaches its handler before this returns.
bool DestroyWindow(HWND window);
// The default handling: WM_CLOSE destroys the window; the rest does nothing.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers the message to the window's handler at once and gives back its result.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Runs until PostQuitMessage, offering every key to the accelerator table first; gives
// back the exit code.
int RunMessageLoop(HWND mainWindow, HACCEL accelerators);

// Handles every message waiting for the program (paints, the keys of `accelerators`, menu
// choices, drops, a close request) as the message loop does, and returns without waiting
// for more: a long piece of work calls it between its steps. False once PostQuitMessage
// has been called: the work should stop then.
bool DispatchWaitingMessages(HWND mainWindow, HACCEL accelerators);

// A thin line across the bottom of the client area, over the picture, from x `left` up to
// `right` (device units), until the next call: how far a long piece of work has come.
// left >= right shows none.
void ShowProgressLine(HWND window, int left, int right);

// Sends the window WM_TIMER (wParam `id`) every `milliseconds` from the message loop, until
// KillTimer or the window's end; setting a timer that runs starts its period again. Gives
// `id`, 0 when it failed (the window is not alive). The program's timer ids are named in
// resources::TimerId.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds);
bool KillTimer(HWND window, UINT_PTR id);

// Watches the file named `path`, and the folder it stands in: whenever it may have changed
// (written to, cut short, replaced, renamed over, removed, made again) the window gets
// WM_FILECHANGED with the watch in wParam, from the message loop. A file that does not
// exist yet is watched for. Gives the watch (above 0), 0 when the system watches nothing.
int WatchFile(HWND window, const std::string& path);
// Watches the descriptor `fd` (a pipe, a terminal) for bytes to read, and for its end, in
// the same way. While it stays readable the window hears of it about every 50 ms at most.
int WatchDescriptor(HWND window, int fd);
// Ends a watch: no WM_FILECHANGED of it follows.
void UnwatchFile(HWND window, int watch);

// Client rectangle: left and top 0.
void GetClientRect(HWND window, RECT& rect);
// Outer rectangle, frame included, screen coordinates.
void GetWindowRect(HWND window, RECT& rect);
// A size change delivers WM_SIZE to the handler before this returns.
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
// Asks for a later paint; rect nullptr means the whole client area.
void InvalidateRect(HWND window, const RECT* rect, bool erase);

// A mouse button (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON) as the window system has it now,
// whoever holds the pointer (a window manager dragging the window's frame too): the top
// bit (0x8000) is set while it is held down. 0 for every other key.
int16_t GetAsyncKeyState(int virtualKey);

HMENU LoadMenu(int id);
HMENU GetMenu(HWND window);
// The item's state flags (MF_CHECKED...), or MENU_ITEM_NOT_FOUND.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
// Sets MF_CHECKED or MF_UNCHECKED; gives back the previous state, or MENU_ITEM_NOT_FOUND.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);
// Greys the item (MF_GRAYED: it cannot be chosen) or enables it again (MF_ENABLED); gives
// back its previous MF_GRAYED bit, or MENU_ITEM_NOT_FOUND.
UINT EnableMenuItem(HMENU menu, UINT id, UINT flags);
HACCEL LoadAccelerators(const char* name);

// Copies at most size - 1 characters of string entry `id` and a terminator; gives the
// count, 0 when the entry is missing.
int LoadString(UINT id, char* buffer, int size);

// A modal box with one OK button; gives IDOK when it is closed, 0 when there is no memory
// to show it (the text then goes to standard error).
int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);

HCURSOR LoadCursor(int id);
HCURSOR SetCursor(HCURSOR cursor);

}  // namespace platform
