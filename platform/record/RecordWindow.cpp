// Windows, messages, the message loop, menus, accelerators, strings, message boxes and
// cursors.
#include "platform/Headless.hpp"
#include "platform/Window.hpp"
#include "platform/record/RecordState.hpp"

#include <algorithm>
#include <utility>

namespace platform::record {

namespace detail {

Window* LiveWindow(HWND window, const char* operation)
{
    if (!Known(window)) {
        Fault(std::string(operation) + " on an unknown window");
        return nullptr;
    }
    if (!window->Alive) {
        Fault(std::string(operation) + " on destroyed window " + std::to_string(window->Id));
        return nullptr;
    }
    return window;
}

LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!LiveWindow(window, "a message"))
        return 0;
    const size_t index = Record("HandleMessage", {window->Id, message, int64_t(wParam), int64_t(lParam)});
    if (!window->Handler)
        return 0;
    const LRESULT result = window->Handler->HandleMessage(window, message, wParam, lParam);
    SetResult(index, result);
    return result;
}

RECT ClientRect(const Window& window)
{
    if (window.Minimized)
        return {};
    const int width = window.Outer.right - window.Outer.left - 2 * FrameSide;
    const int height = window.Outer.bottom - window.Outer.top - FrameTop - FrameBottom;
    return {0, 0, std::max(width, 0), std::max(height, 0)};
}

void DeliverSize(HWND window, WPARAM kind)
{
    const RECT client = ClientRect(*window);
    if (window->SizeReported && window->ReportedKind == kind && window->ReportedClient == client)
        return;
    window->SizeReported = true;
    window->ReportedKind = kind;
    window->ReportedClient = client;
    Deliver(window, WM_SIZE, kind, MAKELPARAM(uint16_t(client.right), uint16_t(client.bottom)));
}

void DeliverPendingPaints()
{
    // Index loop: a paint may create windows.
    for (size_t i = 0; i < S().Windows.size(); ++i) {
        Window* window = S().Windows[i].get();
        if (window->Alive && window->Handler && window->Visible && !window->Minimized && window->PaintPending)
            PaintNow(window);
    }
}

}  // namespace detail

using namespace detail;

namespace {

Menu* BuildMenu(const MenuTemplate& menuTemplate)
{
    Menu* menu = Keep(S().Menus);
    std::vector<const MenuItemTemplate*> todo;
    for (const auto& item : menuTemplate.Items)
        todo.push_back(&item);
    while (!todo.empty()) {
        const MenuItemTemplate* item = todo.back();
        todo.pop_back();
        for (const auto& inner : item->Items)
            todo.push_back(&inner);
        if (item->Id != 0 && !(item->Flags & (MF_POPUP | MF_SEPARATOR)))
            menu->States[item->Id] = MF_UNCHECKED;
    }
    return menu;
}

Menu* KnownMenu(HMENU menu, const char* operation)
{
    if (!Known(menu)) {
        Fault(std::string(operation) + " on an unknown menu");
        return nullptr;
    }
    return menu;
}

Cursor* SystemCursor(int id)
{
    for (const auto& cursor : S().Cursors)
        if (cursor->SystemId == id)
            return cursor.get();
    Cursor* cursor = Keep(S().Cursors);
    cursor->SystemId = id;
    return cursor;
}

}  // namespace

bool IsWindowAlive(HWND window) { return Known(window) && window->Alive; }

void SetWindowRect(HWND window, RECT outer)
{
    Window* live = LiveWindow(window, "SetWindowRect");
    if (!live)
        return;
    live->Outer = outer;
    if (live->SizeReported)
        live->ReportedClient = ClientRect(*live);
}

void ResizeByUser(HWND window, int width, int height)
{
    Window* live = LiveWindow(window, "ResizeByUser");
    if (!live)
        return;
    live->Outer.right = live->Outer.left + width;
    live->Outer.bottom = live->Outer.top + height;
    live->Minimized = false;
    live->PaintPending = true;
    DeliverSize(live, SIZE_RESTORED);
}

void Minimize(HWND window)
{
    Window* live = LiveWindow(window, "Minimize");
    if (!live)
        return;
    live->Minimized = true;
    DeliverSize(live, SIZE_MINIMIZED);
}

void CloseByUser(HWND window) { Deliver(window, WM_CLOSE, 0, 0); }

LRESULT Command(HWND window, UINT command) { return Deliver(window, WM_COMMAND, command, 0); }

bool PressKey(HWND window, int virtualKey, bool alt)
{
    if (S().ModalDepth > 0)
        return false;
    HACCEL table = S().LoopAccelerators ? S().LoopAccelerators : S().LastAccelerators;
    if (!table || !table->Template)
        return false;
    for (const auto& entry : table->Template->Entries)
        if (entry.VirtualKey == virtualKey && entry.Alt == alt) {
            Command(window, entry.Command);
            return true;
        }
    return false;
}

void HoldMouseButton(int virtualKey, bool held)
{
    if (held)
        S().HeldButtons.insert(virtualKey);
    else
        S().HeldButtons.erase(virtualKey);
}

bool PaintPending(HWND window) { return Known(window) && window->PaintPending; }

int64_t PaintNow(HWND window)
{
    Window* live = LiveWindow(window, "PaintNow");
    if (!live || !live->Handler)
        return 0;
    HDC dc = NewContext(false);
    Record("Paint", {live->Id, dc->Id});
    live->PaintPending = false;
    live->Handler->Paint(dc);
    ReleaseContext(dc, "Paint");
    return dc->Id;
}

bool MenuItemChecked(HMENU menu, UINT id)
{
    if (!Known(menu))
        return false;
    const auto found = menu->States.find(id);
    return found != menu->States.end() && (found->second & MF_CHECKED);
}

bool MenuItemChecked(HWND window, UINT id) { return Known(window) && MenuItemChecked(window->WindowMenu, id); }

bool MenuItemGrayed(HWND window, UINT id)
{
    if (!Known(window) || !Known(window->WindowMenu))
        return false;
    const auto found = window->WindowMenu->States.find(id);
    return found != window->WindowMenu->States.end() && (found->second & MF_GRAYED);
}

void ScriptWaitingMessages(std::function<void()> step) { S().WaitingSteps.push_back(std::move(step)); }

std::size_t WaitingStepsLeft() { return S().WaitingSteps.size(); }

Span ProgressLine(HWND window)
{
    if (!Known(window))
        return {};
    return { window->ProgressLeft, window->ProgressRight };
}

std::optional<UINT> TimerPeriod(HWND window, UINT_PTR id)
{
    if (!Known(window))
        return std::nullopt;
    const auto found = window->Timers.find(id);
    if (found == window->Timers.end())
        return std::nullopt;
    return found->second;
}

bool FireTimer(HWND window, UINT_PTR id)
{
    if (!TimerPeriod(window, id))
        return false;
    Deliver(window, WM_TIMER, id, 0);
    return true;
}

void FireTimers(HWND window)
{
    if (!Known(window))
        return;
    std::vector<UINT_PTR> ids;
    for (const auto& [id, period] : window->Timers)
        ids.push_back(id);
    for (const UINT_PTR id : ids)
        FireTimer(window, id);
}

std::vector<std::string> Watched(HWND window)
{
    std::vector<std::string> watched;
    if (Known(window))
        for (const auto& [watch, what] : window->Watches)
            watched.push_back(what);
    return watched;
}

void NotifyWatches(HWND window)
{
    Window* live = LiveWindow(window, "NotifyWatches");
    if (!live)
        return;
    std::vector<int> watches;
    for (const auto& [watch, what] : live->Watches)
        watches.push_back(watch);
    // A handler may end watches as it goes: each is told only while it still exists.
    for (const int watch : watches)
        if (live->Alive && live->Watches.count(watch))
            Deliver(live, WM_FILECHANGED, WPARAM(watch), 0);
}

}  // namespace platform::record

namespace platform {

using namespace record;
using namespace record::detail;

void StartPlatform(int& argc, char** argv)
{
    (void)argc;
    (void)argv;
    Record("StartPlatform", {});
}

void SetHeadless(bool headless) { Record("SetHeadless", {headless}); }

void StartHeadless(const char* programName)
{
    (void)programName;
    Record("StartHeadless", {});
}

HWND CreateWindow(const WindowCreation& creation, WindowHandler& handler)
{
    const size_t index = Record("CreateWindow",
                                {creation.X, creation.Y, creation.Width, creation.Height, int64_t(creation.Style),
                                 Id(creation.Menu), creation.IconId},
                                {creation.Title});
    Window* window = Keep(S().Windows);
    window->Handler = &handler;
    window->Outer = {creation.X, creation.Y, creation.X + creation.Width, creation.Y + creation.Height};
    window->WindowMenu = creation.Menu;
    SetResult(index, window->Id);
    return window;
}

void ShowWindow(HWND window, int show)
{
    Record("ShowWindow", {Id(window), show});
    Window* live = LiveWindow(window, "ShowWindow");
    if (!live)
        return;
    live->Visible = true;
    live->PaintPending = true;
    DeliverSize(live, SIZE_RESTORED);
}

bool DestroyWindow(HWND window)
{
    const size_t index = Record("DestroyWindow", {Id(window)});
    Window* live = LiveWindow(window, "DestroyWindow");
    if (!live)
        return false;
    if (live->Destroying) {
        Fault("DestroyWindow of window " + std::to_string(live->Id) + " while it is being destroyed");
        return false;
    }
    live->Destroying = true;
    Deliver(live, WM_DESTROY, 0, 0);
    live->Alive = false;
    live->Visible = false;
    live->Timers.clear();  // they end with the window
    live->Watches.clear();
    SetResult(index, 1);
    return true;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Record("DefWindowProc", {Id(window), message, int64_t(wParam), int64_t(lParam)});
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const size_t index = Record("SendMessage", {Id(window), message, int64_t(wParam), int64_t(lParam)});
    const LRESULT result = Deliver(window, message, wParam, lParam);
    SetResult(index, result);
    return result;
}

void PostQuitMessage(int exitCode)
{
    Record("PostQuitMessage", {exitCode});
    S().Quit = exitCode;
}

int RunMessageLoop(HWND mainWindow, HACCEL accelerators)
{
    const size_t index = Record("RunMessageLoop", {Id(mainWindow), Id(accelerators)});
    auto& state = S();
    state.LoopAccelerators = accelerators;
    int code = -1;
    if (!state.Quit) {
        DeliverPendingPaints();
        while (!state.Quit && !state.LoopSteps.empty()) {
            auto step = std::move(state.LoopSteps.front());
            state.LoopSteps.pop_front();
            step();
            if (!state.Quit)
                DeliverPendingPaints();
        }
    }
    if (state.Quit)
        code = *state.Quit;
    else
        Fault("the message loop ran out of steps without PostQuitMessage");
    state.LoopAccelerators = nullptr;
    SetResult(index, code);
    return code;
}

bool DispatchWaitingMessages(HWND mainWindow, HACCEL accelerators)
{
    const size_t index = Record("DispatchWaitingMessages", {Id(mainWindow), Id(accelerators)});
    auto& state = S();
    if (!state.Quit && !state.WaitingSteps.empty()) {
        const HACCEL outer = std::exchange(state.LoopAccelerators, accelerators);
        auto step = std::move(state.WaitingSteps.front());
        state.WaitingSteps.pop_front();
        step();
        state.LoopAccelerators = outer;
    }
    if (!state.Quit)
        DeliverPendingPaints();
    SetResult(index, !state.Quit);
    return !state.Quit;
}

void ShowProgressLine(HWND window, int left, int right)
{
    Record("ShowProgressLine", {Id(window), left, right});
    Window* live = LiveWindow(window, "ShowProgressLine");
    if (!live)
        return;
    if (left >= right)
        left = right = 0;
    live->ProgressLeft = left;
    live->ProgressRight = right;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds)
{
    const size_t index = Record("SetTimer", {Id(window), int64_t(id), milliseconds});
    Window* live = LiveWindow(window, "SetTimer");
    if (!live)
        return 0;
    live->Timers[id] = milliseconds;
    SetResult(index, int64_t(id));
    return id;
}

bool KillTimer(HWND window, UINT_PTR id)
{
    const size_t index = Record("KillTimer", {Id(window), int64_t(id)});
    Window* live = Known(window) ? window : nullptr;  // a destroyed window's timers are gone
    const bool killed = live && live->Timers.erase(id) > 0;
    SetResult(index, killed);
    return killed;
}

namespace {

int AddWatch(HWND window, const char* operation, std::string what)
{
    Window* live = LiveWindow(window, operation);
    if (!live)
        return 0;
    const int watch = S().NextWatch++;
    live->Watches[watch] = std::move(what);
    return watch;
}

}  // namespace

int WatchFile(HWND window, const std::string& path)
{
    const size_t index = Record("WatchFile", {Id(window)}, {path});
    const int watch = AddWatch(window, "WatchFile", path);
    SetResult(index, watch);
    return watch;
}

int WatchDescriptor(HWND window, int fd)
{
    const size_t index = Record("WatchDescriptor", {Id(window), fd});
    const int watch = AddWatch(window, "WatchDescriptor", "fd " + std::to_string(fd));
    SetResult(index, watch);
    return watch;
}

void UnwatchFile(HWND window, int watch)
{
    Record("UnwatchFile", {Id(window), watch});
    if (Known(window))
        window->Watches.erase(watch);
}

void GetClientRect(HWND window, RECT& rect)
{
    rect = {};
    if (Window* live = Known(window) && window->Alive ? window : nullptr)
        rect = ClientRect(*live);
    Record("GetClientRect", {Id(window), rect.left, rect.top, rect.right, rect.bottom});
    LiveWindow(window, "GetClientRect");
}

void GetWindowRect(HWND window, RECT& rect)
{
    rect = {};
    if (Known(window) && window->Alive)
        rect = window->Outer;
    Record("GetWindowRect", {Id(window), rect.left, rect.top, rect.right, rect.bottom});
    LiveWindow(window, "GetWindowRect");
}

int16_t GetAsyncKeyState(int virtualKey)
{
    const size_t index = Record("GetAsyncKeyState", {virtualKey});
    const bool button = virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON || virtualKey == VK_MBUTTON;
    const int16_t state = button && S().HeldButtons.contains(virtualKey) ? int16_t(0x8000) : int16_t(0);
    SetResult(index, state);
    return state;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint)
{
    const size_t index = Record("MoveWindow", {Id(window), x, y, width, height, repaint});
    Window* live = LiveWindow(window, "MoveWindow");
    if (!live)
        return false;
    live->Outer = {x, y, x + width, y + height};
    if (repaint)
        live->PaintPending = true;
    SetResult(index, 1);
    if (!live->Minimized)
        DeliverSize(live, SIZE_RESTORED);
    return true;
}

void InvalidateRect(HWND window, const RECT* rect, bool erase)
{
    std::vector<int64_t> args{Id(window), rect == nullptr, erase};
    if (rect)
        args.insert(args.end(), {rect->left, rect->top, rect->right, rect->bottom});
    Record("InvalidateRect", std::move(args));
    if (Window* live = LiveWindow(window, "InvalidateRect"))
        live->PaintPending = true;
}

HMENU LoadMenu(int id)
{
    const size_t index = Record("LoadMenu", {id});
    const MenuTemplate* menuTemplate = FindMenu(id);
    if (!menuTemplate)
        return nullptr;
    Menu* menu = BuildMenu(*menuTemplate);
    SetResult(index, menu->Id);
    return menu;
}

HMENU GetMenu(HWND window)
{
    const size_t index = Record("GetMenu", {Id(window)});
    Window* live = LiveWindow(window, "GetMenu");
    if (!live)
        return nullptr;
    SetResult(index, Id(live->WindowMenu));
    return live->WindowMenu;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags)
{
    const size_t index = Record("GetMenuState", {Id(menu), id, flags});
    UINT state = MENU_ITEM_NOT_FOUND;
    if (Menu* known = KnownMenu(menu, "GetMenuState")) {
        const auto found = known->States.find(id);
        if (found != known->States.end())
            state = found->second;
    }
    SetResult(index, state);
    return state;
}

namespace {

// CheckMenuItem and EnableMenuItem: the item's `bit` set as in `flags`, recorded under
// `call`; the result is the bit as it was, or MENU_ITEM_NOT_FOUND.
UINT SetMenuStateBit(const char* call, HMENU menu, UINT id, UINT flags, UINT bit)
{
    const size_t index = Record(call, {Id(menu), id, flags});
    UINT previous = MENU_ITEM_NOT_FOUND;
    if (Menu* known = KnownMenu(menu, call)) {
        const auto found = known->States.find(id);
        if (found != known->States.end()) {
            previous = found->second & bit;
            found->second = (found->second & ~bit) | (flags & bit);
        }
    }
    SetResult(index, previous);
    return previous;
}

}  // namespace

DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags) { return SetMenuStateBit("CheckMenuItem", menu, id, flags, MF_CHECKED); }

UINT EnableMenuItem(HMENU menu, UINT id, UINT flags) { return SetMenuStateBit("EnableMenuItem", menu, id, flags, MF_GRAYED); }

HACCEL LoadAccelerators(const char* name)
{
    const size_t index = Record("LoadAccelerators", {}, {Text(name)});
    const AcceleratorTemplate* accelerators = FindAccelerators(Text(name));
    if (!accelerators)
        return nullptr;
    AcceleratorTable* table = Keep(S().Accelerators);
    table->Template = accelerators;
    S().LastAccelerators = table;
    SetResult(index, table->Id);
    return table;
}

int LoadString(UINT id, char* buffer, int size)
{
    const size_t index = Record("LoadString", {id, size});
    const StringEntry* entry = FindString(id);
    const int count = CopyOut(entry ? entry->Text : std::string_view(), buffer, size);
    S().Calls[index].Texts.push_back(count > 0 ? std::string(buffer, size_t(count)) : std::string());
    SetResult(index, count);
    return count;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    const size_t index = Record("MessageBox", {Id(owner), flags}, {Text(text), Text(caption)});
    SetResult(index, IDOK);
    return IDOK;
}

HCURSOR LoadCursor(int id)
{
    const size_t index = Record("LoadCursor", {id});
    Cursor* cursor = SystemCursor(id);
    SetResult(index, cursor->Id);
    return cursor;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const int previousId = S().CursorShown;
    const size_t index = Record("SetCursor", {Known(cursor) ? cursor->SystemId : 0});
    SetResult(index, previousId);
    if (cursor && !Known(cursor)) {
        Fault("SetCursor with an unknown cursor");
        return nullptr;
    }
    S().CursorShown = cursor ? cursor->SystemId : 0;
    return previousId ? SystemCursor(previousId) : nullptr;
}

}  // namespace platform
