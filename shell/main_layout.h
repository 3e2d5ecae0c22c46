/*
 * Fixed twips geometry for the main window's client area and each control placed in it.
 */
#pragma once

#include "twips_layout.h"

namespace morvik::main_layout {

// The main window's client area, below the menu bar.
inline constexpr double clientWidth = 12015;
inline constexpr double clientHeight = 8190;

inline constexpr TwipsRect List1{120, 0, 1815, 5640};
inline constexpr TwipsRect Combo1{120, 5760, 1815, 300};
inline constexpr TwipsRect Text2{120, 6120, 1815, 270};
inline constexpr TwipsRect Label1{120, 6600, 1575, 615};
inline constexpr TwipsRect Label2{120, 7320, 1575, 255};
inline constexpr TwipsRect HS1{120, 7680, 1695, 255};
inline constexpr TwipsRect ListView1{2040, 0, 9855, 8100};
// The editor box lies inside the grid's rect, so it shows over the grid's cells.
inline constexpr TwipsRect Text1{10920, 7560, 855, 270};

}  // namespace morvik::main_layout
