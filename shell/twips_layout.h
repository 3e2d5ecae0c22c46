#pragma once

#include "browser/twips.h"

#include <QRect>

class QWidget;

namespace morvik {

// A rectangle in twips, as the window's layout is given.
struct TwipsRect {
    double left;
    double top;
    double width;
    double height;
};

// The rectangle in pixels for the given twips-per-pixel factors; x and widths use
// the horizontal factor, y and heights the vertical one.
QRect toPixels(const TwipsRect& rect, TwipsPerPixel factor);

}  // namespace morvik
