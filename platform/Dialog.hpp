#pragma once

#include "platform/Types.hpp"

#include <string>
#include <string_view>

// Modal dialogs built from dialog templates, and the messages to their controls.
namespace platform {

// The replaceable responses of a modal dialog.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    // Runs once the controls exist, before the dialog shows.
    virtual void SetupWindow(HWND dialog) { (void)dialog; }
    // The response to OK (command 1, Enter): by default closes the dialog with IDOK.
    virtual void Ok(HWND dialog);
};

void EndDialog(HWND dialog, int result);

inline void DialogHandler::Ok(HWND dialog) { EndDialog(dialog, IDOK); }

// Runs the dialog built from template `id` (or `name`) modally, owned by `owner`; gives
// IDOK or IDCANCEL (Cancel, Escape, the system menu's Close), or -1 when the template is
// missing.
int DialogBox(HWND owner, int id, DialogHandler& handler);
int DialogBox(HWND owner, std::string_view name, DialogHandler& handler);

// WM_SETTEXT / WM_GETTEXT: lParam a const char* / char* buffer of wParam characters.
// EM_LIMITTEXT: wParam the limit. BM_SETCHECK: wParam 0 or 1. BM_GETCHECK: the state.
// CB_ADDSTRING / CB_SELECTSTRING: lParam a const char*; CB_SELECTSTRING gives the index or
// CB_ERR. CB_GETCURSEL: index or CB_ERR. CB_GETLBTEXTLEN: wParam index. CB_GETLBTEXT:
// wParam index, lParam char* buffer; gives the length or CB_ERR.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// The file-open dialog, captioned "File Open", with the pattern in `path` ("*.*": all
// files), starting in the folder of the file chosen last in this run of the program, or
// in the current directory before the first. On OK it gives true and `path` holds the
// chosen file's full path, its name's bytes as they are in the folder, also where they
// are not valid UTF-8; on Cancel it gives false and leaves `path` alone.
bool GetOpenFileName(HWND owner, std::string& path);

}  // namespace platform
