#pragma once

#include "platform/Resources.hpp"

#include <string_view>

// The program's resources: menu 100, the accelerator table "AccTable", the dialog
// templates "ABOUT", 200 and 300, the string table 0 to 12 (colour and line style names)
// and icon 1. Register the table once at start-up with platform::RegisterResources.
namespace resources {

// Command numbers of menu 100; the keys of "AccTable" send the same numbers.
namespace Command {
inline constexpr platform::UINT New = 101;
inline constexpr platform::UINT Open = 102;
inline constexpr platform::UINT Print = 103;
inline constexpr platform::UINT Exit = 110;
inline constexpr platform::UINT ResizeToAspect = 201;
inline constexpr platform::UINT SetAspectRatio = 202;
inline constexpr platform::UINT SelectAll = 301;
inline constexpr platform::UINT SelectNext = 302;
inline constexpr platform::UINT DeleteSelection = 303;
inline constexpr platform::UINT Attributes = 304;
inline constexpr platform::UINT About = 800;
}  // namespace Command

// The main window's timers (WM_TIMER's wParam).
namespace TimerId {
inline constexpr platform::UINT_PTR SettleAspect = 1;  // the size has rested after a drag
inline constexpr platform::UINT_PTR FollowRedraw = 2;  // paces the redraws of followed files
}  // namespace TimerId

// Ids of the string table: the colour names "RED" .. "BLUE", then the line style names.
namespace StringId {
inline constexpr platform::UINT FirstColorName = 0;
inline constexpr platform::UINT ColorNameCount = 10;
inline constexpr platform::UINT BothStyleName = 10;
inline constexpr platform::UINT LineStyleName = 11;
inline constexpr platform::UINT PointsStyleName = 12;
inline constexpr platform::UINT FirstStyleName = BothStyleName;
inline constexpr platform::UINT StyleNameCount = 3;
}  // namespace StringId

inline constexpr int MainMenuId = 100;
inline constexpr int MainIconId = 1;
inline constexpr const char* AcceleratorTableName = "AccTable";
inline constexpr const char* AboutDialogName = "ABOUT";
// The file name icon 1 is installed under, and looked for beside the program.
inline constexpr const char* IconFileName = "plotrax.png";

const platform::ResourceTable& PlotraxResources();

// Icon 1 as PNG bytes built into the program: 32 x 32, 16-colour palette, transparent.
std::string_view PlotraxIconPng();

}  // namespace resources
