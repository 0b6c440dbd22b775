#pragma once

#include "platform/Dialog.hpp"
#include "platform/Resources.hpp"
#include "platform/Utf8.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The recording backend's own state, shared by its source files and no one else. Every
// object lives until Reset, so a stale handle still points at something that says it is
// gone.

namespace platform {

struct GdiObject {
    int64_t Id = 0;
    record::PenInfo Info;
};

struct DeviceContext {
    int64_t Id = 0;
    bool Printer = false;
    bool Deleted = false;
    GdiObject* Stock = nullptr;
    GdiObject* Selected = nullptr;
    record::Point Position;
};

struct Menu {
    int64_t Id = 0;
    std::map<UINT, UINT> States;  // command number -> MF_CHECKED or 0
};

struct AcceleratorTable {
    int64_t Id = 0;
    const AcceleratorTemplate* Template = nullptr;
};

struct Cursor {
    int64_t Id = 0;
    int SystemId = 0;  // IDC_ARROW, IDC_WAIT...
};

struct Window {
    struct Control {
        int Id = -1;
        ControlKind Kind = ControlKind::Static;
        DWORD Style = 0;
        std::string Text;
        int Limit = 0;  // 0: no typing limit
        bool Checked = false;
        std::vector<std::string> Items;
        int Selection = -1;
    };

    int64_t Id = 0;
    WindowHandler* Handler = nullptr;  // top-level windows
    RECT Outer;
    HMENU WindowMenu = nullptr;
    bool Alive = true;
    bool Destroying = false;
    bool Visible = false;
    bool Minimized = false;
    bool PaintPending = false;
    int ProgressLeft = 0;  // ShowProgressLine, as last asked for
    int ProgressRight = 0;
    std::map<UINT_PTR, UINT> Timers;   // id -> period in milliseconds
    std::map<int, std::string> Watches;  // watch -> what it watches: a path, or "fd N"
    // The last WM_SIZE delivered: kind and client size. A size is reported once per change.
    bool SizeReported = false;
    WPARAM ReportedKind = SIZE_RESTORED;
    RECT ReportedClient;

    // Dialogs only.
    DialogHandler* Dialog = nullptr;
    bool Running = false;  // inside its DialogBox
    bool Ended = false;    // EndDialog called
    int Result = IDCANCEL;
    std::vector<Control> Controls;
};

}  // namespace platform

namespace platform::record::detail {

struct State {
    std::vector<Call> Calls;
    std::vector<std::string> Faults;
    int64_t NextId = 1;
    std::unordered_map<const void*, int64_t> Ids;

    std::vector<std::unique_ptr<GdiObject>> Objects;
    std::vector<std::unique_ptr<DeviceContext>> Contexts;
    std::vector<std::unique_ptr<Window>> Windows;
    std::vector<std::unique_ptr<Menu>> Menus;
    std::vector<std::unique_ptr<AcceleratorTable>> Accelerators;
    std::vector<std::unique_ptr<Cursor>> Cursors;

    HACCEL LastAccelerators = nullptr;
    HACCEL LoopAccelerators = nullptr;
    int ModalDepth = 0;
    int CursorShown = IDC_ARROW;
    std::set<int> HeldButtons;  // mouse buttons held down, as virtual keys
    std::optional<int> Quit;

    std::deque<std::function<void()>> LoopSteps;
    std::deque<std::function<void()>> WaitingSteps;
    int NextWatch = 1;
    std::deque<std::optional<std::string>> FileDialogAnswers;
    struct DialogScript {
        std::function<void(HWND)> Actions;
        int Button = IDCANCEL;
    };
    std::deque<DialogScript> DialogScripts;
    struct ProfileEntry {
        std::string Section, Key, Value;
    };
    std::vector<ProfileEntry> Profile;
    std::deque<bool> CreateDCAnswers;
    std::map<int, std::deque<int>> EscapeAnswers;
};

State& S();

// Appends a call and gives its index (calls made while it runs may follow it, so keep the
// index rather than a reference).
size_t Record(std::string name, std::vector<int64_t> args, std::vector<std::string> texts = {});
void SetResult(size_t index, int64_t result);
void Fault(std::string what);

// Gives the new object an id and keeps it until Reset.
template <typename T>
T* Keep(std::vector<std::unique_ptr<T>>& list)
{
    auto& state = S();
    list.push_back(std::make_unique<T>());
    T* object = list.back().get();
    object->Id = state.NextId++;
    state.Ids[object] = object->Id;
    return object;
}

bool Known(const void* handle);
std::string Text(const char* text);  // "" for nullptr
bool SameIgnoringCase(std::string_view a, std::string_view b);
// Copies at most size - 1 characters and a terminator; gives the count.
int CopyOut(std::string_view text, char* buffer, int size);

// A device context from this backend that is not deleted, else a fault naming `operation`.
DeviceContext* LiveContext(HDC dc, const char* operation);
HDC NewContext(bool printer);
// Releases a device context the backend made itself (a paint's), checking its pen.
void ReleaseContext(HDC dc, const char* owner);

// A window from this backend that is alive, else a fault naming `operation`.
Window* LiveWindow(HWND window, const char* operation);
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_SIZE of this kind with the client size, unless exactly that was reported last.
void DeliverSize(HWND window, WPARAM kind);
RECT ClientRect(const Window& window);
void DeliverPendingPaints();

}  // namespace platform::record::detail
