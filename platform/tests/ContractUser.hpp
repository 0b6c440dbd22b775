#pragma once

#include "platform/Resources.hpp"
#include "platform/Types.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user at the other side of the window system, for the backend contract test. The
// contract's source is one; each backend brings its own user: the recording backend's
// answers modal boxes and dialogs from its script, the Qt one presses their widgets once
// they show. Nothing here tells the logic's calls apart from a user's: the contract itself
// makes only the calls the program's logic makes.
namespace platform::contract {

// Starts the backend and registers `resources`; once per test program, before any test.
void StartBackend(const ResourceTable& resources);
// After each test: the backend's own checks (the recording backend's misuses) and a fresh
// start for the next test.
void FinishTest();

// Paints the window now: its handler's Paint runs on a fresh device context before this
// returns.
void PaintNow(HWND window);
// Lets a paint the window asked for arrive, as the message loop would.
void LetPaintsArrive(HWND window);
// As choosing the item of this command number in the window's menu, built from menu
// template `menuId`.
void ChooseMenuItem(HWND window, int menuId, UINT command);
// As the user minimizing the window, and restoring it to the size it had.
void Minimize(HWND window);
void Restore(HWND window);
// Lets what the window system has queued arrive (Qt: posted events and the platform's
// answers); nothing on the recording backend, which queues nothing.
void LetEventsRun();
// Lets time pass, for at most `milliseconds`, until `seen` holds: the window's timers
// come and the system tells of the changes to its watched files (the recording backend:
// rounds in each of which every running timer fires and every watch tells). Gives whether `seen` held.
bool WaitFor(HWND window, const std::function<bool()>& seen, int milliseconds);

struct ShownBox {
    std::string Text;
    std::string Caption;
    friend bool operator==(const ShownBox&, const ShownBox&) = default;
};
// The next message box: the user reads it and presses its OK button.
void AnswerNextMessageBox();
// What the message boxes of this test showed, in order.
std::vector<ShownBox> MessageBoxesShown();

// The next file dialog: the user chooses `path` (a full path) and presses OK, or presses
// Cancel for nullopt.
void AnswerNextFileDialog(std::optional<std::string> path);

// The next modal dialog: once it shows, `user` plays the user on it, then the user
// presses `button` (IDOK or IDCANCEL) unless the dialog has ended.
void AnswerNextDialog(std::function<void(HWND dialog)> user, int button);
// What the user does and sees in a running dialog, control by control.
// Replaces an edit's text by typing `text` key by key.
void Type(HWND dialog, int id, std::string_view text);
// Picks the item of this text in a drop-down list.
void Choose(HWND dialog, int id, std::string_view item);
// Clicks a button.
void Click(HWND dialog, int id);
// The text a control shows.
std::string Shown(HWND dialog, int id);

}  // namespace platform::contract
