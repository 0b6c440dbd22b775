#pragma once

#include "platform/Types.hpp"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The recording backend, seen from a test. Every platform operation the logic makes is
// kept in order as one Call, with its arguments; nothing is drawn or shown. Dialogs,
// message boxes, the file dialog, the profile and the printer answer from what the test
// scripts here beforehand. Objects are never freed before Reset, so a stale handle is
// caught and reported as a fault instead of crashing.
//
// Recording conventions:
// - Handles are recorded as small ids, handed out 1, 2, 3... in creation order after each
//   Reset (Id() tells the id of a handle; nullptr is 0). Colours are COLORREF values.
// - Args hold the integer arguments in the order of the operation's signature; out values
//   (rectangles, copied texts) follow the inputs as they were given back. Texts hold the
//   text arguments in order (nullptr recorded as "").
// - Result is what the backend answered (a handle's id for a handle). Pen is, for the
//   drawing calls Rectangle, MoveTo, LineTo and TextOut, the id of the pen selected in the
//   device context at that moment; 0 for every other call.
// - Deliveries to a WindowHandler are recorded too: "HandleMessage" {window, message,
//   wParam, lParam} each time a message reaches HandleMessage, and "Paint" {window, dc}
//   around each Paint call (recorded before the handler runs).
//
// The calls, with Args / Texts / Result:
//   CreatePen {style, width, color} / - / pen       SelectObject {dc, object} / - / previous
//   DeleteObject {object} / - / 1 or 0              Rectangle {dc, l, t, r, b}
//   MoveTo {dc, x, y}    LineTo {dc, x, y}          TextOut {dc, x, y, length} / {text}
//   StartPlatform {}     SetHeadless {headless}     StartHeadless {}
//   CreateWindow {x, y, width, height, style, menu, iconId} / {title} / window
//   ShowWindow {window, show}    DestroyWindow {window}    PostQuitMessage {code}
//   DefWindowProc / SendMessage {window, message, wParam, lParam}
//   RunMessageLoop {window, accelerators} / - / exit code
//   GetClientRect / GetWindowRect {window, l, t, r, b}
//   MoveWindow {window, x, y, width, height, repaint}
//   InvalidateRect {window, whole, erase[, l, t, r, b]}   (whole: 1 when rect is nullptr)
//   SetTimer {window, id, milliseconds} / - / 1 or 0    KillTimer {window, id} / - / 1 or 0
//   GetAsyncKeyState {virtual key} / - / state
//   LoadMenu {id} / - / menu     GetMenu {window} / - / menu
//   GetMenuState {menu, id, flags} / - / state      CheckMenuItem {menu, id, flags} / - / previous
//   LoadAccelerators {} / {name} / table            LoadString {id, size} / {copied} / count
//   MessageBox {owner, flags} / {text, caption} / IDOK
//   LoadCursor {id} / - / cursor     SetCursor {cursor's IDC_ number} / - / previous IDC_ number
//   DialogBox {owner, id} or {owner} / {name} / result     EndDialog {dialog, result}
//   SendDlgItemMessage {dialog, id, message, wParam[, lParam if not a text]} / {text sent or
//     copied} / result
//   GetOpenFileName {owner} / {path before, path after} / 1 or 0
//   GetProfileString {size} / {section, key, default, copied} / count
//   CreateDC {} / {driver, device, port} / dc       Escape {dc, escape, count} / {input} / result
//   DeleteDC {dc} / - / 1 or 0
//   CreateFileDC {width, height} / {path} / dc  (nullptr, as for real, for an ending other
//     than .png, .svg or .pdf or a size below 1 x 1; DeleteDC of it succeeds, writing nothing)
//   CreatePixelDC {width, height} / - / dc  (nullptr without pixels or below 1 x 1; draws
//     into no pixel)
//   DispatchWaitingMessages {window, accelerators} / - / 1, or 0 once a quit was posted
//   ShowProgressLine {window, left, right}
//   SetTimer {window, id, milliseconds} / - / id     KillTimer {window, id} / - / 1 or 0
//   WatchFile {window} / {path} / watch      WatchDescriptor {window, fd} / - / watch
//   UnwatchFile {window, watch}              EnableMenuItem {menu, id, flags} / - / previous
namespace platform::record {

struct Call {
    std::string Name;
    std::vector<int64_t> Args = {};
    std::vector<std::string> Texts = {};
    int64_t Result = 0;  // not compared by ==
    int64_t Pen = 0;     // not compared by ==

    // The first text argument, or "" when there is none.
    const std::string& Text() const;

    // Compares what the logic asked for: Name, Args and Texts.
    friend bool operator==(const Call& a, const Call& b)
    {
        return a.Name == b.Name && a.Args == b.Args && a.Texts == b.Texts;
    }
};

// One line such as `LineTo{3, 10, 20} -> 1 [pen 5]`, also used by GoogleTest's messages.
std::string Describe(const Call& call);
void PrintTo(const Call& call, std::ostream* out);

// --- The record -------------------------------------------------------------------------

const std::vector<Call>& Calls();
// The calls with one of these names, in the order they were made.
std::vector<Call> CallsNamed(std::initializer_list<std::string_view> names);
// Forgets the recorded calls and faults; windows, objects and scripts stay.
void ClearCalls();
// Forgets everything: calls, faults, scripts, windows, device contexts, pens, menus,
// profile entries, the posted quit and the cursor. Ids start again at 1.
void Reset();

// Misuses of the API the backend caught, in order: deleting a selected, stock, unknown or
// already deleted object, selecting a deleted or unknown object, drawing on a deleted or
// unknown device context, deleting a device context whose own pen is not selected back,
// messages to a missing control or a destroyed window, EndDialog outside a running
// dialog, a message loop that ran out of script. Each is one line of text.
int FaultCount();
const std::vector<std::string>& Faults();

// The id a handle is recorded with: 0 for nullptr, -1 for a pointer this backend did not
// hand out.
int64_t Id(const void* handle);

// --- Device contexts and pens -----------------------------------------------------------

// A fresh device context to draw on, as a paint or a printer would give. Release it with
// DeleteDC (optional: Reset releases everything).
HDC CreateMemoryDC();
// Pens made by CreatePen and not yet deleted (the stock pens of device contexts not counted).
int LivePenCount();
// The pen selected in the device context now; at the start its own stock pen.
HGDIOBJ SelectedPen(HDC dc);
HGDIOBJ StockPen(HDC dc);

struct PenInfo {
    int Style = PS_SOLID;
    int Width = 1;
    COLORREF Color = 0;
    bool Stock = false;    // a device context's own solid black pen
    bool Deleted = false;
};
// What a pen is, looked up by handle or by recorded id; nullopt for anything else.
std::optional<PenInfo> Pen(HGDIOBJ pen);
std::optional<PenInfo> PenById(int64_t id);

struct Point {
    int X = 0;
    int Y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
Point CurrentPosition(HDC dc);

// --- Windows ----------------------------------------------------------------------------

// The frame of every top-level window: 8 px on the left, right and bottom, 50 px at the
// top (caption and menu bar). The client area is the outer rectangle less the frame, never
// below 0 x 0.
constexpr int FrameSide = 8;
constexpr int FrameTop = 50;
constexpr int FrameBottom = 8;

bool IsWindowAlive(HWND window);   // created and not yet destroyed

// Sets the outer rectangle without any message (where the window manager put it), as if
// the window had been there all along: a later size change is told from this size.
void SetWindowRect(HWND window, RECT outer);
// As the user dragging the frame: sets the outer size keeping the top-left corner, then
// delivers WM_SIZE (SIZE_RESTORED, client size) when that changed; a minimized window is
// restored by it.
void ResizeByUser(HWND window, int width, int height);
// WM_SIZE with SIZE_MINIMIZED and a 0 x 0 client. While minimized, MoveWindow changes the
// rectangle without WM_SIZE.
void Minimize(HWND window);
// As the system menu's Close: delivers WM_CLOSE to the handler.
void CloseByUser(HWND window);
// As choosing a menu item: delivers WM_COMMAND with the command number.
LRESULT Command(HWND window, UINT command);
// As pressing a key: looks it up in the accelerator table the message loop runs with (or
// the last one loaded) and delivers its command. Dead while a DialogBox runs (from its
// scripted actions), as the real program's keys are under a modal box. MessageBox and
// GetOpenFileName answer at once and run no script, so no key can reach the window while
// one of them is open. Gives whether a command was sent.
bool PressKey(HWND window, int virtualKey, bool alt);

// As the user pressing or releasing a mouse button (VK_LBUTTON...), wherever the pointer
// is: GetAsyncKeyState tells it. Every button starts released.
void HoldMouseButton(int virtualKey, bool held);

// Whether InvalidateRect asked for a paint not yet given.
bool PaintPending(HWND window);
// Paints now: calls the handler's Paint on a fresh device context, then deletes that DC
// (a pen left selected there is a fault). Gives the id of the DC used.
int64_t PaintNow(HWND window);

// MoveWindow and ShowWindow: each delivers WM_SIZE (SIZE_RESTORED, client size) to the
// handler before it returns when the kind or the client size differs from the last one
// reported, so the first ShowWindow of a window reports its size unless a MoveWindow
// before it already did.
// DestroyWindow delivers WM_DESTROY; DefWindowProc(WM_CLOSE) destroys the window.
// SendMessage delivers at once.

// --- Menus ------------------------------------------------------------------------------

// The check state of an item of the window's menu (or of a menu), by command number;
// false when there is no such item. Every item starts unchecked.
bool MenuItemChecked(HWND window, UINT id);
bool MenuItemChecked(HMENU menu, UINT id);
// Whether EnableMenuItem greyed the item; false when there is no such item.
bool MenuItemGrayed(HWND window, UINT id);

// --- Message loop and cursor ------------------------------------------------------------

// What the user does while the message loop runs: RunMessageLoop runs the queued steps in
// order; after each it gives every window with a pending paint its paint, and returns as
// soon as PostQuitMessage has been called. It returns at once when a quit was already
// posted, and with -1 (a fault) when the steps run out without one.
void ScriptMessageLoop(std::function<void()> step);
// What the user does while the program works: each DispatchWaitingMessages runs the next
// queued step, if any, then gives every window with a pending paint its paint, as the
// message loop does after each of its steps.
void ScriptWaitingMessages(std::function<void()> step);
// The steps queued that no DispatchWaitingMessages has run yet.
std::size_t WaitingStepsLeft();
// Whether and with what code PostQuitMessage was called.
std::optional<int> QuitCode();
// The IDC_ number of the cursor shown now (IDC_ARROW at the start).
int CurrentCursor();

// --- Progress line, timers and watches --------------------------------------------------

struct Span {
    int Left = 0;
    int Right = 0;
    friend bool operator==(const Span&, const Span&) = default;
};
// The progress line the window shows now; {0, 0} for none.
Span ProgressLine(HWND window);
// The period of a running timer of the window, or nullopt when it does not run.
std::optional<UINT> TimerPeriod(HWND window, UINT_PTR id);
// As the time of a running timer coming: delivers WM_TIMER; false when it does not run.
bool FireTimer(HWND window, UINT_PTR id);
// Fires every timer of the window that runs, once each, in the order of their ids.
void FireTimers(HWND window);
// What the window's watches watch, in the order they were made: a path, or "fd N".
std::vector<std::string> Watched(HWND window);
// As the system seeing a change: delivers WM_FILECHANGED for every watch of the window.
void NotifyWatches(HWND window);

// --- Message boxes and the file dialog --------------------------------------------------

// Message boxes are answered IDOK at once; read them from the record ("MessageBox").
// The next file dialog's answer: a path is chosen and OK pressed; nullopt is Cancel. An
// unscripted file dialog is cancelled.
void ScriptFileDialog(std::optional<std::string> chosenPath);

// --- Dialogs ----------------------------------------------------------------------------

// The next DialogBox: the backend builds the template's controls (static texts, edits with
// their text and typing limit, buttons with their check state, empty combo boxes that keep
// their items sorted when the template has CBS_SORT), calls the handler's SetupWindow,
// runs `actions` (which play the user with the helpers below), and then, unless the dialog
// has already ended, presses `button`: IDOK calls the handler's Ok (which ends the dialog
// through EndDialog), IDCANCEL ends it with IDCANCEL. If Ok leaves the dialog open the user
// then cancels it. An unscripted dialog is built, set up and cancelled. A missing template
// gives -1 without running anything.
void ScriptDialog(std::function<void(HWND dialog)> actions, int button);

// The helpers below work on a running dialog; the reading ones also after it has ended.
std::string ControlText(HWND dialog, int id);
// The typing limit EM_LIMITTEXT set; 0 when none was set.
int TextLimit(HWND dialog, int id);
// Replaces the text of an edit as typing would: the characters that would pass the typing
// limit (counted in bytes) are refused.
void TypeText(HWND dialog, int id, std::string_view text);
std::vector<std::string> ComboItems(HWND dialog, int id);
// The selected item's index, or CB_ERR when none.
int ComboSelection(HWND dialog, int id);
// Selects the item with exactly this text (case ignored); a fault when there is none.
void ChooseComboItem(HWND dialog, int id, std::string_view text);
// A radio button is checked and the other radio buttons of its group cleared (a group
// starts at a control with WS_GROUP); IDOK presses OK, IDCANCEL cancels.
void ClickButton(HWND dialog, int id);
bool ButtonChecked(HWND dialog, int id);
bool DialogEnded(HWND dialog);

// --- Profile and printer ----------------------------------------------------------------

// A profile entry (section and key matched without regard to case); absent unless set.
void SetProfileString(std::string section, std::string key, std::string value);
// The next CreateDC's outcome. Unscripted, CreateDC succeeds for a non-empty device name.
void ScriptCreateDC(bool succeeds);
// The next Escape of that kind gives `result`; unscripted escapes give 1. An escape to a
// device context that is not a printer's is a fault and gives -1.
void ScriptEscape(int escape, int result);
// Whether the device context came from CreateDC.
bool IsPrinterDC(HDC dc);

}  // namespace platform::record
