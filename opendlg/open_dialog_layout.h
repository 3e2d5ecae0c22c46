#pragma once

namespace morvik::open_dialog_layout {

// Positions and sizes in twips, from the client area's top-left corner.
struct Rect {
    double left;
    double top;
    double width;
    double height;
};

inline constexpr double clientWidth = 4110;
inline constexpr double clientHeight = 3570;

inline constexpr Rect Option1{600, 360, 855, 255};
inline constexpr Rect Option2{2400, 360, 975, 255};
inline constexpr Rect Combo1{600, 840, 2775, 300};
inline constexpr Rect Cmd{1320, 1440, 1215, 375};
inline constexpr Rect Label1{600, 2280, 3135, 975};

}  // namespace morvik::open_dialog_layout
